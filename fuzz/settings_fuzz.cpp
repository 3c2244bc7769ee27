// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary file contents to the settings reader: whatever it accepts
// must be a usable value, and what it accepted must survive a write and a
// second read unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "i18n.h"
#include "settings.h"

namespace {

bool is_language(const std::string& v) {
  if (v == "auto") return true;
  for (const LanguageInfo& lang : I18n::instance().available())
    if (lang.code == v) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Settings defaults;
  const Settings s = SettingsStore::parse(text, defaults);
  if (!is_language(s.language)) std::abort();
  if (s.theme != "auto" && s.theme != "light" && s.theme != "dark") std::abort();
  if (!s.projects_root.empty() && (s.projects_root[0] != '/' || s.projects_root.find('\0') != std::string::npos))
    std::abort();
  if (!s.file_manager_command.empty() && !settings_util::valid_file_manager_command(s.file_manager_command))
    std::abort();
  if (settings_util::storable(s.projects_root)) {
    const Settings other{"fr", "dark", "", "x", {}};
    Settings expected = s;
    if (expected.projects_root.empty()) expected.projects_root = other.projects_root;
    if (expected.file_manager_command.empty()) expected.file_manager_command = other.file_manager_command;
    if (!(SettingsStore::parse(SettingsStore::format(s), other) == expected)) std::abort();
  }
  return 0;
}

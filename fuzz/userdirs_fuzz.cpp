// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary text to the reader of the desktop's user-directories file
// and checks that every folder it names is an absolute, normalized path.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "deletion_guard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t lines = 1;
  for (char c : text) lines += c == '\n';
  for (const char* home : {"/home/ana", "/home/ana/", ""}) {
    const std::vector<std::string> entries = deletion_guard::user_dirs_entries(text, home);
    if (entries.size() > lines) __builtin_trap();
    for (const std::string& e : entries) {
      if (e.empty() || e[0] != '/') __builtin_trap();
      if (e.find("//") != std::string::npos) __builtin_trap();
      if (e.size() > 1 && e.back() == '/') __builtin_trap();
    }
  }
  return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "deletion_guard.h"
#include "i18n.h"
#include "keep_list.h"
#include "paths.h"
#include "text_file.h"

namespace {

// The writer's file is well under a kilobyte plus the kept paths; anything
// larger than a list of tens of thousands of them is not ours.
constexpr size_t MAX_FILE_BYTES = 8 * 1024 * 1024;
constexpr size_t MAX_COMMAND_BYTES = 300;

// The text between the first two double quotes after the colon that
// follows the first occurrence of "key"; empty if any of them is missing.
std::string read_string(const std::string& text, const std::string& key) {
  // In "theme": "dark" with the key at 0, the colon search starts at 7, just past the key's
  // closing quote; the value's quotes are at 9 and 14, so substr(10, 4) gives dark.
  const size_t at = text.find("\"" + key + "\"");
  if (at == std::string::npos) return std::string();
  const size_t colon = text.find(':', at + key.size() + 2);
  if (colon == std::string::npos) return std::string();
  const size_t open = text.find('"', colon);
  if (open == std::string::npos) return std::string();
  const size_t close = text.find('"', open + 1);
  if (close == std::string::npos) return std::string();
  return text.substr(open + 1, close - open - 1);
}

// The strings of the list that follows the colon after the first "key":
// each the text between a pair of double quotes, up to the closing "]" or
// the end of the text. Nullopt when no "[" follows the colon, so that a
// list cut short keeps the paths it still holds, and one missing keeps what
// was there. A string without its closing quote is not taken.
std::optional<std::vector<std::string>> read_list(const std::string& text, const std::string& key) {
  const size_t at = text.find("\"" + key + "\"");
  if (at == std::string::npos) return std::nullopt;
  const size_t colon = text.find(':', at + key.size() + 2);
  if (colon == std::string::npos) return std::nullopt;
  const size_t open = text.find_first_not_of(" \t\r\n", colon + 1);
  if (open == std::string::npos || text[open] != '[') return std::nullopt;
  std::vector<std::string> values;
  size_t pos = open + 1;
  for (;;) {
    const size_t next = text.find_first_of("\"]", pos);
    if (next == std::string::npos || text[next] == ']') break;
    const size_t close = text.find('"', next + 1);
    if (close == std::string::npos) break;
    values.push_back(text.substr(next + 1, close - next - 1));
    pos = close + 1;
  }
  return values;
}

bool is_language_setting(const std::string& value) {
  if (value == "auto") return true;
  if (value.empty()) return false;
  for (const LanguageInfo& lang : I18n::instance().available())
    if (lang.code == value) return true;
  return false;
}

bool is_theme(const std::string& value) { return value == "auto" || value == "light" || value == "dark"; }

bool is_existing_absolute_folder(const std::string& value) {
  // stat would look only at the part before a NUL.
  if (value.empty() || value[0] != '/' || value.find('\0') != std::string::npos) return false;
  // A folder on a mount that does not answer stays chosen: it may answer
  // again, and the catalog leaves it out meanwhile.
  return stat_folders({value}, FOLDER_ANSWER_SECONDS).front().answer != FolderStat::Answer::NotFolder;
}

// Returns a reference to one of its arguments, so both must outlive the result; save() copies it
// at once.
const std::string& storable_or(const std::string& value, const std::string& stored) {
  return settings_util::storable(value) ? value : stored;
}

}  // namespace

namespace settings_util {

bool valid_file_manager_command(const std::string& cmd) {
  if (cmd.empty() || cmd.size() > MAX_COMMAND_BYTES) return false;
  bool has_word = false;
  for (const char ch : cmd) {
    // Where char is signed, bytes from 0x80 up would be negative and fail the test against 0x20;
    // the cast lets UTF-8 names through.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') return false;
    if (c != ' ' && c != '\t') has_word = true;
  }
  return has_word;
}

bool valid_entry_order(const std::string& value) { return value == "size" || value == "age" || value == "name"; }

// The explicit length 4 keeps the NUL in the set; without it the string would end before that
// character.
bool storable(const std::string& value) { return value.find_first_of(std::string("\"\n\r\0", 4)) == std::string::npos; }

bool valid_kept_path(const std::string& path) {
  return !path.empty() && path[0] == '/' && storable(path) && keep_list::normalized(path) == path;
}

bool add_kept(Settings& settings, const std::string& path) {
  if (!valid_kept_path(path)) return false;
  if (std::find(settings.kept.begin(), settings.kept.end(), path) != settings.kept.end()) return false;
  settings.kept.push_back(path);
  return true;
}

bool remove_kept(Settings& settings, const std::string& path) {
  return std::erase(settings.kept, path) > 0;
}

}  // namespace settings_util

SettingsStore& SettingsStore::instance() {
  static SettingsStore store;
  return store;
}

std::string SettingsStore::path() const { return config_dir() + "/settings.json"; }

Settings SettingsStore::parse(const std::string& text, const Settings& current) {
  Settings s = current;
  if (const std::string v = read_string(text, "language"); is_language_setting(v)) s.language = v;
  if (const std::string v = read_string(text, "theme"); is_theme(v)) s.theme = v;
  // A projects folder of "/" or a system folder, as a hand-edited or older
  // file may name, is not taken: the home is searched instead.
  if (const std::string v = read_string(text, "projects_root");
      is_existing_absolute_folder(v) && !deletion_guard::projects_folder_refusal(v, real_home()))
    s.projects_root = v;
  if (const std::string v = read_string(text, "file_manager_command"); settings_util::valid_file_manager_command(v))
    s.file_manager_command = v;
  if (const std::string v = read_string(text, "entry_order"); settings_util::valid_entry_order(v)) s.entry_order = v;
  // Without the list (an earlier version's file, or nothing kept) the
  // current paths stay, as for every other value.
  if (std::optional<std::vector<std::string>> list = read_list(text, "kept")) {
    s.kept.clear();
    std::unordered_set<std::string> seen;
    for (const std::string& value : *list) {
      // A hand-edited "/a//b/" is the path /a/b; a relative one means nothing.
      if (value.empty() || value[0] != '/') continue;
      std::string path = keep_list::normalized(value);
      if (settings_util::valid_kept_path(path) && seen.insert(path).second) s.kept.push_back(std::move(path));
    }
  }
  return s;
}

std::string SettingsStore::format(const Settings& s) {
  const std::string command =
      settings_util::valid_file_manager_command(s.file_manager_command) ? s.file_manager_command : std::string();
  std::vector<const std::string*> kept;
  for (const std::string& path : s.kept)
    if (settings_util::valid_kept_path(path)) kept.push_back(&path);
  // Without kept paths and in the default order the text is the one every
  // earlier version wrote.
  std::string text = "{\n"
                     "  \"language\": \"" + s.language + "\",\n"
                     "  \"theme\": \"" + s.theme + "\",\n"
                     "  \"projects_root\": \"" + s.projects_root + "\",\n"
                     "  \"file_manager_command\": \"" + command + "\"";
  if (settings_util::valid_entry_order(s.entry_order) && s.entry_order != Settings().entry_order)
    text += ",\n  \"entry_order\": \"" + s.entry_order + "\"";
  if (!kept.empty()) {
    text += ",\n  \"kept\": [";
    for (size_t i = 0; i < kept.size(); ++i) {
      text += i == 0 ? "\n    \"" : ",\n    \"";
      text += *kept[i];
      text += "\"";
    }
    text += "\n  ]";
  }
  text += "\n}\n";
  return text;
}

void SettingsStore::load() { load_from(path()); }

void SettingsStore::load_read_only() { load_from(config_dir_location() + "/settings.json"); }

void SettingsStore::load_from(const std::string& file) {
  std::string text;
  if (!text_file::read_small(file, MAX_FILE_BYTES, text)) return;
  m_settings = parse(text, m_settings);
  m_stored = m_settings;
  keep_list::set(m_settings.kept);
}

bool SettingsStore::save() const {
  // What the user keeps is refused from now on, also when the file cannot
  // be written.
  keep_list::set(m_settings.kept);
  Settings out;
  out.language = storable_or(m_settings.language, m_stored.language);
  out.theme = storable_or(m_settings.theme, m_stored.theme);
  out.projects_root = storable_or(m_settings.projects_root, m_stored.projects_root);
  out.file_manager_command = m_settings.file_manager_command;
  out.entry_order = m_settings.entry_order;
  out.kept = m_settings.kept;
  if (!text_file::replace(path(), format(out))) return false;
  m_stored = out;
  return true;
}

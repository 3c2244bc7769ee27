// SPDX-License-Identifier: GPL-3.0-or-later
// The user settings, kept in memory and in settings.json of the
// configuration directory. The file is a fixed text written by save() and
// read back by a key search; every value is validated when read, so a
// damaged or hand-edited file cannot put an unusable value into the running
// program. The order of the entries, when it is not the default, and the
// list of kept paths come last, after the four single values every earlier
// version reads, which ignore them. Main thread only.
#pragma once

#include <string>
#include <vector>

struct Settings {
  std::string language = "auto";     // "auto" or a language code
  std::string theme = "light";       // "auto", "light" or "dark"
  std::string projects_root;         // absolute folder; empty: the catalog's default
  std::string file_manager_command;  // empty: the desktop's file manager
  // Absolute paths the user keeps (keep_list.h), normalized, each once, in
  // the order they were kept. One that no longer exists stays until the
  // user removes it.
  std::vector<std::string> kept;
  std::string entry_order = "size";  // how a category's entries are listed: "size", "age" or "name"

  bool operator==(const Settings&) const = default;
};

namespace settings_util {

// The one rule for a usable custom file-manager command: 1 to 300 bytes,
// no control character, DEL, double quote or backslash, not only blanks.
bool valid_file_manager_command(const std::string& cmd);

// Whether the file can hold value and read it back unchanged: the reader
// takes values literally up to the next double quote, and each value sits
// on a line of its own.
bool storable(const std::string& value);

// The orders a category's entries may be listed in: "size", "age", "name".
bool valid_entry_order(const std::string& value);

// Whether path can stand in the list of kept paths: storable, and already
// as keep_list::normalized gives it.
bool valid_kept_path(const std::string& path);

// settings.kept with path added at its end, or removed; false when nothing
// changed (already kept, not kept, or not a valid kept path).
bool add_kept(Settings& settings, const std::string& path);
bool remove_kept(Settings& settings, const std::string& path);

}  // namespace settings_util

class SettingsStore {
 public:
  static SettingsStore& instance();

  const Settings& get() const { return m_settings; }
  // Change fields, then call save().
  Settings& mutable_get() { return m_settings; }

  // Reads the file over the current values; a missing or damaged file, or
  // an invalid value, keeps what was there.
  void load();
  // The same without creating the configuration directory or moving a
  // legacy file into it, for runs that must leave the disk as it is.
  void load_read_only();
  // Writes the current values, and hands the kept paths to keep_list, where
  // load() also puts them. A value the file cannot hold (see storable)
  // is written as it was last loaded or saved, so it never corrupts the
  // file; it stays in effect until the program ends. False if nothing was
  // written.
  bool save() const;
  std::string path() const;

  // The settings that text describes, read over current. For the fuzzer
  // and the tests; load() uses it.
  static Settings parse(const std::string& text, const Settings& current);
  // The file's text for settings.
  static std::string format(const Settings& settings);

 private:
  SettingsStore() = default;
  void load_from(const std::string& file);

  Settings m_settings;
  // What the file holds as far as this process knows: the values last
  // loaded or saved.
  mutable Settings m_stored;
};

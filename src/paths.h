// SPDX-License-Identifier: GPL-3.0-or-later
// The host environment: the user's real home, the program's configuration
// directory, sandbox detection, and the mapping between the paths the user
// sees (display paths) and the paths the program opens (scan paths) inside
// a Snap whose host file system is reached through /var/lib/snapd/hostfs.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// SNAP_REAL_HOME, then HOME, then the password database; empty if none.
std::string real_home();
// A path as the interface shows it: the home (and only a whole home, not
// a folder whose name merely begins like it) written as "~". Paths handed
// to commands, the file manager or the command line's output stay whole.
std::string home_as_tilde(const std::string& path, const std::string& home);
// XDG_CONFIG_HOME or ~/.config, plus "/Brellvane", created when missing;
// "." when neither variable is set.
std::string config_dir();
// Where config_dir() lies, without creating or moving anything.
std::string config_dir_location();
bool running_in_snap();
bool running_in_flatpak();

// True inside a Snap whose host file system can be opened under HOSTFS.
bool hostfs_available();
std::string to_scan_path(const std::string& display_path);
std::string to_display_path(const std::string& scan_path);
// False when the sandbox may only read the location.
bool is_writable_location(const std::string& display_path);

// How long the interface waits for the folders it looks at before showing
// anything (the catalog's locations, the projects folder): a folder on a
// mount that has stopped answering must not freeze the window.
constexpr double FOLDER_ANSWER_SECONDS = 2.0;

// What stat said of a path within its time limit.
struct FolderStat {
  enum class Answer { Folder, NotFolder, NoAnswer };
  Answer answer = Answer::NoAnswer;
  dev_t dev = 0;
  ino_t ino = 0;
};

// Stats every path (each given once) at once, each on a thread of its own,
// and waits for all of them together at most `seconds`. A path whose stat
// from an earlier call has not returned yet answers NoAnswer at once, so a
// dead mount holds one thread per path, never more. Any thread may call it.
std::vector<FolderStat> stat_folders(const std::vector<std::string>& paths, double seconds);

// Decides whether the program may delete a path, and if not, why: system
// trees, the home and its well-known folders, mount points, other users'
// homes and the ancestors of the home are refused, as written and, when a
// link on the way leads elsewhere, as really located. Never changes the disk.
#pragma once

#include <string>
#include <vector>

namespace deletion_guard {

// Why the guard refuses a path. One list for every caller that tells the
// user why something stays: add a value here, with its text in refusal_text.
enum class Refusal : int {
  None = 0,        // may be deleted
  SystemFolder,    // "/", the top folders of the system and everything in its trees
  HomeFolder,      // the user's home or one of its well-known folders
  HoldsHome,       // a folder the user's home lies in
  MountPoint,      // a mounted file system itself
  OtherUsersHome,  // a folder directly in /home that is not the user's
  ReadOnlyLocation,  // the sandbox may only read it
  UnclearPath,     // relative, or with "." or ".." in it, or a NUL byte
};

Refusal refusal(const std::string& path);
// The English key of the refusal's text, to be passed through tr(); null for None.
const char* refusal_text(Refusal refusal);

bool is_protected(const std::string& path);
// Null when the path may be deleted; otherwise refusal_text(refusal(path)).
const char* reason_key(const std::string& path);

// The folders a user-directories file (~/.config/user-dirs.dirs) names, for
// the given home; exposed for tests and fuzzing.
std::vector<std::string> user_dirs_entries(const std::string& text, const std::string& home);

}  // namespace deletion_guard

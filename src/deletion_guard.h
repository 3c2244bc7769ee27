// SPDX-License-Identifier: GPL-3.0-or-later
// Decides whether the program may delete a path, and if not, why: system
// trees, the home and its well-known folders, mount points, other users'
// homes, the ancestors of the home and what the user keeps are refused, as
// written and, when a link on the way leads elsewhere, as really located.
// Never changes the disk.
#pragma once

#include <string>
#include <vector>

#include "i18n.h"

namespace deletion_guard {

// The reason of a path the user keeps, lies inside a kept folder or holds
// a kept path (keep_list.h).
inline constexpr const char* KEPT_BY_YOU = tr_noop("Kept by you");

// Why the guard refuses a path. One list for every caller that tells the
// user why something stays: add a value here, with its text in refusal_text.
enum class Refusal : int {
  None = 0,          // may be deleted
  SystemFolder,      // "/", the top folders of the system and everything in its trees
  HomeFolder,        // the user's home or one of its well-known folders
  HoldsHome,         // a folder the user's home lies in
  MountPoint,        // a mounted file system itself
  OtherUsersHome,    // a folder directly in /home that is not the user's
  ReadOnlyLocation,  // the sandbox may only read it
  UnclearPath,       // relative, with "." or ".." or a NUL byte in it, or not resolvable
  TooLong,           // longer than the system takes
  KeptByYou,         // the user keeps it, or it holds or lies in what the user keeps
  SignInToken,       // a file holding the user's sign-in token for a service, or a folder holding one
};

Refusal refusal(const std::string& path);
// The English key of the refusal's text, to be passed through tr(); null for None.
const char* refusal_text(Refusal refusal);

// The files in which tools keep the user's sign-in tokens, as written and,
// where a link on the way leads elsewhere, as really located: never listed,
// never deleted, nor any folder holding one. The Hugging Face hub keeps its
// token in HF_TOKEN_PATH, else $HF_HOME/token, and the tokens saved by name
// in $HF_HOME/stored_tokens; older versions kept it in ~/.huggingface.
// Reads the environment and resolves the folders on each call.
std::vector<std::string> sign_in_files();
// Whether path is one of files, or a folder holding one.
bool holds_sign_in(const std::string& path, const std::vector<std::string>& files);

bool is_protected(const std::string& path);
// Null when the path may be deleted; otherwise refusal_text(refusal(path)).
const char* reason_key(const std::string& path);

// Whether a tool's folder, an absolute path, is or holds a location the guard
// protects for itself (the given home and its well-known folders, "/", /home
// and the other fixed system folders, another user's home) or lies inside a
// protected system tree: a tool's variable that names such a folder names no
// folder of the tool's own. Judged as written; pass the real path as well.
bool holds_protected(const std::string& folder, const std::string& home);

// Null when folder may be searched as the projects folder; otherwise the
// English key of the reason, to be passed through tr(): "/", a system
// folder, and a folder holding the home would offer the system's and other
// users' build folders as the user's own.
const char* projects_folder_refusal(const std::string& folder, const std::string& home);

// The folders a user-directories file (~/.config/user-dirs.dirs) names, for
// the given home; exposed for tests and fuzzing.
std::vector<std::string> user_dirs_entries(const std::string& text, const std::string& home);

}  // namespace deletion_guard

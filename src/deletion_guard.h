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

bool is_protected(const std::string& path);
// Null when the path may be deleted; otherwise the English key of the reason
// ("Protected system location", "Read-only location", "Another user's home
// directory" or KEPT_BY_YOU), to be passed through tr().
const char* reason_key(const std::string& path);

// Whether a tool's folder, an absolute path, is or holds a location the guard
// protects for itself (the given home and its well-known folders, "/", /home
// and the other fixed system folders, another user's home) or lies inside a
// protected system tree: a tool's variable that names such a folder names no
// folder of the tool's own. Judged as written; pass the real path as well.
bool holds_protected(const std::string& folder, const std::string& home);

// The folders a user-directories file (~/.config/user-dirs.dirs) names, for
// the given home; exposed for tests and fuzzing.
std::vector<std::string> user_dirs_entries(const std::string& text, const std::string& home);

}  // namespace deletion_guard

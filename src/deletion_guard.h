// SPDX-License-Identifier: GPL-3.0-or-later
// Decides whether the program may delete a path, and if not, why: system
// trees, the home and its well-known folders, mount points, other users'
// homes and the ancestors of the home are refused, as written and, when a
// link on the way leads elsewhere, as really located. Never changes the disk.
#pragma once

#include <string>
#include <vector>

namespace deletion_guard {

bool is_protected(const std::string& path);
// Null when the path may be deleted; otherwise the English key of the reason
// ("Protected system location", "Read-only location" or "Another user's home
// directory"), to be passed through tr().
const char* reason_key(const std::string& path);

// The folders a user-directories file (~/.config/user-dirs.dirs) names, for
// the given home; exposed for tests and fuzzing.
std::vector<std::string> user_dirs_entries(const std::string& text, const std::string& home);

}  // namespace deletion_guard

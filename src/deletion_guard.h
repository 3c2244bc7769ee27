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

// The folders a user-directories file (~/.config/user-dirs.dirs) names, for
// the given home; exposed for tests and fuzzing.
std::vector<std::string> user_dirs_entries(const std::string& text, const std::string& home);

}  // namespace deletion_guard

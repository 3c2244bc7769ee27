// SPDX-License-Identifier: GPL-3.0-or-later
// Test-only stand-ins for a Snap or Flatpak sandbox. enter_snap_with_hostfs()
// moves the calling process (a forked child: a death-test body or a fork)
// into a private mount namespace where /var/lib/snapd/hostfs exists, so the
// real system is never changed. Needs root; returns false where that is
// refused.
#pragma once

#include <string>

bool enter_snap_with_hostfs(const char* home);
// Marks root as the root of a Flatpak sandbox (root/.flatpak-info) and makes
// it the calling child's root directory, so every absolute path it opens
// afterwards lies below root. Needs root; false where that is refused.
bool enter_flatpak_root(const std::string& root);

// Test-only stand-ins for a Snap sandbox. enter_snap_with_hostfs() moves the
// calling process (a forked child: a death-test body or a fork) into a
// private mount namespace where /var/lib/snapd/hostfs exists, so the real
// system is never changed. Needs root; returns false where that is refused.
#pragma once

bool enter_snap_with_hostfs(const char* home);

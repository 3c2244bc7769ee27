// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's light or dark preference: the settings portal's colour
// scheme on the session bus, else the GTK settings (prefer-dark flag, theme
// name). Main thread only.
#pragma once

#include <functional>

namespace desktop_theme {

// Blocks for at most the portal's 500 ms time-out.
bool prefers_dark();

// Runs on_change on the main loop after each change of the desktop's colour
// scheme, for the rest of the process. A later call replaces the function.
// Without a session bus nothing is watched.
void watch(std::function<void()> on_change);
// Stops calling the function given to watch; the subscription stays.
void unwatch();

}  // namespace desktop_theme

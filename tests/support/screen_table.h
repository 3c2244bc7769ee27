// SPDX-License-Identifier: GPL-3.0-or-later
// The states of the window that scripts/screens.sh draws for people to look
// at, as one table: each row sets up an App (model, selection, overlay,
// scroll) and the frame (size, language, theme). Tests walk the same table,
// so every state a picture shows is also checked. Main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app.h"
#include "offscreen.h"

struct Screen {
  std::string name;
  FrameSetup setup;
  std::function<void(App&)> prepare;
};

// Every screen; add a row for a new one.
const std::vector<Screen>& screens();
// Resets what a screen may have left behind (the Snap variables), sets the
// screen's language and theme, and runs its preparation on app.
void prepare_screen(const Screen& screen, App& app);

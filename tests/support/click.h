// SPDX-License-Identifier: GPL-3.0-or-later
// Reaching a control the way a user does: render a frame, find the target
// by its action and index, click its centre. The click fails the test when
// the control is not drawn, is drawn disabled, or when what lies at its
// centre is another target, so a test cannot pass on a control the screen
// does not offer.
// The default for new tests that click. Main thread, like all drawing.
#pragma once

#include <gtest/gtest.h>

#include "app.h"
#include "offscreen.h"

// Renders app with setup, then clicks the centre of the target (act, index)
// of that frame with the left button, or the right one.
::testing::AssertionResult click(App& app, App::Act act, int index = 0, const FrameSetup& setup = {},
                                 bool right_button = false);

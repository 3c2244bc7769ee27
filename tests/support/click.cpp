// SPDX-License-Identifier: GPL-3.0-or-later
#include "click.h"

::testing::AssertionResult click(App& app, App::Act act, int index, const FrameSetup& setup, bool right_button) {
  const char* name = App::action_row(act).name;
  const Frame frame = render_frame(app, setup);
  bool drawn = false;
  App::HitTarget covering;
  // Of a target registered twice (the backdrop and a panel's close button
  // are both CloseOverlay:0), the one painted last that shows at its centre.
  for (auto t = frame.targets.rbegin(); t != frame.targets.rend(); ++t) {
    if (t->act != act || t->index != index) continue;
    drawn = true;
    if (!t->enabled) return ::testing::AssertionFailure() << name << ":" << index << " is drawn disabled";
    const double x = t->rect.x + t->rect.w / 2.0, y = t->rect.y + t->rect.h / 2.0;
    const App::HitTarget there = app.target_at(x, y);
    if (there.act == act && there.index == index) {
      app.on_click(x, y, right_button);
      return ::testing::AssertionSuccess();
    }
    covering = there;
  }
  if (!drawn) return ::testing::AssertionFailure() << name << ":" << index << " is not drawn";
  return ::testing::AssertionFailure() << name << ":" << index << " is covered by "
                                       << App::action_row(covering.act).name << ":" << covering.index;
}

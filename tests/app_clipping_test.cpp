// SPDX-License-Identifier: GPL-3.0-or-later
// Where clicks land in every state the screen pictures show: no target may
// reach outside the visible part of the region it belongs to — a row
// scrolled below the content must not take the footer's clicks, nor a card
// under the detail header the header's. Each screen of the table is drawn in
// its own direction and in the other one, at its own size and at the
// window's minimum size, at the top, scrolled to the middle and to the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app.h"
#include "i18n.h"
#include "offscreen.h"
#include "screen_table.h"
#include "window_manager.h"

// Test names and failures name the screen.
void PrintTo(const Screen& screen, std::ostream* out) { *out << screen.name; }

namespace {

using Act = App::Act;

// The region a target of this action is drawn in, on screen.
RectF region_of(const App& app, Act act) {
  switch (act) {
    case Act::Rescan:
    case Act::CancelScan:
    case Act::AppMenu:
    case Act::About:
      return app.mirror(app.m_r_toolbar);
    case Act::SelectOverview:
    case Act::SelectCategory:
    case Act::SelectManual:
      return app.mirror(app.m_r_sidebar);
    case Act::Clean:
      return app.mirror(app.m_r_footer);
    case Act::ToggleItem:
    case Act::OpenManualItem:
    case Act::ToggleProject:
    case Act::ToggleProjectEntry:
    case Act::OpenProject:
    case Act::KeepProjectRow:
      return app.mirror(app.m_focus.list.view);
    case Act::TopConsumer:
    case Act::LegendEntry:
    case Act::SelectAllSafe:
    case Act::SelectNone:
    case Act::RevealCategory:
      return app.mirror(app.m_r_content);
    default:  // the overlays' controls: the window
      return RectF{0, 0, static_cast<float>(app.m_width), static_cast<float>(app.m_height)};
  }
}

bool inside(const RectF& r, const RectF& region) {
  constexpr float slack = 0.01f;
  return r.x >= region.x - slack && r.y >= region.y - slack && r.x + r.w <= region.x + region.w + slack &&
         r.y + r.h <= region.y + region.h + slack;
}

std::string describe(const RectF& r) {
  return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + " x " +
         std::to_string(r.h) + ")";
}

void expect_targets_inside_their_regions(App& app, const FrameSetup& setup, const std::string& state) {
  SCOPED_TRACE(state);
  const Frame frame = render_frame(app, setup);
  for (const App::HitTarget& t : frame.targets) {
    const RectF region = region_of(app, t.act);
    EXPECT_TRUE(inside(t.rect, region)) << "target " << static_cast<int>(t.act) << "/" << t.index << " at "
                                        << describe(t.rect) << " reaches out of " << describe(region);
  }
}

class EveryScreen : public testing::TestWithParam<Screen> {};

TEST_P(EveryScreen, NoTargetReachesOutOfItsRegion) {
  const Screen& screen = GetParam();
  I18n::instance().set_language(screen.setup.language);
  const bool rtl = I18n::instance().is_rtl();
  // The other direction: Arabic for a left-to-right screen, English for a right-to-left one.
  const std::string other = rtl ? "en" : "ar";
  for (const std::string& language : {screen.setup.language, other}) {
    for (const bool minimum : {false, true}) {
      FrameSetup setup = screen.setup;
      setup.language = language;
      if (minimum) {
        if (setup.width == WindowManager::MIN_WIDTH && setup.height == WindowManager::MIN_HEIGHT) continue;
        setup.width = WindowManager::MIN_WIDTH;
        setup.height = WindowManager::MIN_HEIGHT;
      }
      Screen variant = screen;
      variant.setup = setup;
      App app;
      prepare_screen(variant, app);
      const std::string base = language + " " + std::to_string(setup.width) + "x" + std::to_string(setup.height);
      expect_targets_inside_their_regions(app, setup, base + " as prepared");
      // The furthest each list scrolls, known once a frame has laid it out.
      const double content_end = std::max(0.0, app.m_content_height - app.m_r_content.h);
      const double sidebar_end = std::max(0.0, app.m_sidebar_height - app.m_r_sidebar.h);
      const double overlay_end = std::max(0.0, app.m_overlay_scroll.height - app.m_overlay_scroll.view.h);
      for (const double share : {0.5, 1.0}) {
        app.m_scroll = content_end * share;
        app.m_sidebar_scroll = sidebar_end * share;
        app.m_overlay_scroll.offset = overlay_end * share;
        const char* where = share < 1 ? " scrolled to the middle" : " scrolled to the end";
        expect_targets_inside_their_regions(app, setup, base + where);
      }
    }
  }
}

std::string test_name(const testing::TestParamInfo<Screen>& info) {
  std::string name = info.param.name;
  std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Screens, EveryScreen, testing::ValuesIn(screens()), test_name);

}  // namespace

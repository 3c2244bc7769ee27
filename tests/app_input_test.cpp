// SPDX-License-Identifier: GPL-3.0-or-later
// Clicks, pointer motion, keys, the wheel and the file-manager command field,
// driven with the targets a frame would have registered.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "app.h"
#include "i18n.h"
#include "settings.h"
#include "temp_home.h"

namespace {

using Act = App::Act;
using Overlay = App::Overlay;

// Drives the App input handlers directly, without a window or a drawn frame. The fixture fills in
// two categories and the layout rectangles, and its helpers register a target, click or press a
// key, and report whether a redraw was asked for. The tests then read the public state of App:
// selection, overlay, scroll offsets and the command field. The settings store and the
// translations are singletons shared by all tests, so SetUp resets both before each one.
const GdkModifierType NO_MODS = GdkModifierType(0);
const GdkModifierType CONTROL = GDK_CONTROL_MASK;

// The path doubles as the name, so sorting by name and the paths shown in dialogs are both
// predictable. The fixed size of 10 makes entries tie unless a test changes it.
Item entry(const std::string& path, SafetyLevel safety = Safe) {
  Item it;
  it.path = path;
  it.name = path;
  it.size = 10;
  it.safety = safety;
  return it;
}

// Marks the category as already scanned, so the handlers see finished results although no scan has
// run.
CatState category(const std::string& id, GroupKind group, std::vector<Item> items) {
  CatState c;
  c.def.id = id;
  c.def.group = group;
  c.def.path = "/folders/" + id;
  c.items = std::move(items);
  c.did_scan = true;
  return c;
}

// Holds an App whose layout is set by hand: the sidebar and content share 1100 pixels (268 + 832),
// and the footer starts at 46 + 600 = 646. Category alpha mixes two Safe entries with a Caution
// one, which lets the tests tell bulk selection from selecting everything.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    I18n::instance().set_language("en");
    SettingsStore::instance().mutable_get() = Settings{};
    app.m_cats.push_back(category("alpha", Ides, {entry("/a/1"), entry("/a/2", Caution), entry("/a/3")}));
    app.m_cats.push_back(category("beta", Java, {entry("/b/1")}));
    app.m_r_toolbar = {0, 0, 1100, 46};
    app.m_r_sidebar = {0, 46, 268, 600};
    app.m_r_content = {268, 46, 832, 600};
    app.m_r_footer = {0, 646, 1100, 74};
  }

  void target(Act act, int index, RectF rect) { app.m_targets.push_back({rect, act, index}); }
  // Clicks the middle of a freshly registered target.
  void click_on(Act act, int index = 0, bool right = false) {
    // Targets left from an earlier click would otherwise stay in the list and could catch this
    // one. The point 125, 110 is the middle of the 50 x 20 rectangle at 100, 100.
    app.m_targets.clear();
    target(act, index, {100, 100, 50, 20});
    app.on_click(125, 110, right);
  }
  void key(guint keyval, GdkModifierType state = NO_MODS) { app.on_key(keyval, state); }
  // Whether the call asked for a frame.
  template <class F>
  bool redraws(F&& f) {
    // Clears the flag first, so a true result can only come from the call under test and not from
    // earlier steps.
    app.m_dirty = false;
    f();
    return app.m_dirty.load();
  }
  // Puts the field in the state it has after a click in Settings, with the caret behind the last
  // byte. Setting the text directly bypasses the filtering that typing and pasting apply.
  void open_settings_and_edit(const std::string& text) {
    app.m_overlay = Overlay::Settings;
    app.m_fm_text = text;
    app.m_fm_caret = text.size();
    app.fm_begin_edit();
  }
  const std::string& stored_command() { return SettingsStore::instance().get().file_manager_command; }

  // Declared before app, so it is constructed first and destroyed last: the temporary home
  // outlasts the App that works in it.
  TempHome home;
  App app;
};

// Where targets overlap, the one registered last wins. Edges count as inside: 100 + 46 = 146 still
// hits the row, while x 258.5 lies past 10 + 248 = 258 and falls through to the overview.
TEST_F(InputTest, OverlappingTargetsAndEdges) {
  target(Act::SelectOverview, 0, {0, 46, 268, 600});
  target(Act::SelectCategory, 1, {10, 100, 248, 46});
  app.on_click(10, 146, false);  // bottom-left corner of the later target
  EXPECT_EQ(app.m_selection, "beta");
  app.on_click(258.5, 120, false);  // just right of it: the earlier target
  EXPECT_EQ(app.m_selection, "");
}

TEST_F(InputTest, ClickTable) {
  struct Case {
    const char* what;
    Act act;
    int index;
    bool right;
    std::string selection_before;
    std::string selection_after;
  };
  // The fixture has two categories, so index 2 is the first invalid one and -1 checks the lower
  // bound. Both must leave the selection alone, yet still ask for a frame.
  const Case cases[] = {
      {"category row", Act::SelectCategory, 0, false, "", "alpha"},
      {"top consumer", Act::TopConsumer, 1, false, "", "beta"},
      {"category out of range", Act::SelectCategory, 2, false, "alpha", "alpha"},
      {"negative category", Act::TopConsumer, -1, false, "alpha", "alpha"},
      {"overview", Act::SelectOverview, 0, false, "alpha", ""},
      {"manual list", Act::SelectManual, 0, false, "alpha", "__manual__"},
      {"right click on overview acts as left", Act::SelectOverview, 0, true, "beta", ""},
      {"menu item does nothing", Act::MenuItem, 0, false, "beta", "beta"},
      {"reset projects does nothing", Act::ResetProjects, 0, false, "beta", "beta"},
  };
  for (const Case& c : cases) {
    app.m_selection = c.selection_before;
    app.m_scroll = 120;
    const bool redrew = redraws([&] { click_on(c.act, c.index, c.right); });
    EXPECT_EQ(app.m_selection, c.selection_after) << c.what;
    EXPECT_TRUE(redrew) << c.what;
    // The offset belongs to the list that was shown, so a new selection has to start at the top.
    // The rows that keep their selection make no claim about the offset.
    if (c.selection_after != c.selection_before) {
      EXPECT_EQ(app.m_scroll, 0) << c.what;
    }
  }
}

TEST_F(InputTest, ToggleAndBulkSelectionWorkOnTheShownCategoryOnly) {
  // The selection is still empty here, which stands for the overview, so the item index has no
  // category to refer to.
  click_on(Act::ToggleItem, 0);
  EXPECT_EQ(app.selected_count(), 0) << "no category shown";

  app.m_selection = "alpha";
  click_on(Act::ToggleItem, 2);
  EXPECT_TRUE(app.m_cats[0].items[2].selected);
  click_on(Act::ToggleItem, 2);
  EXPECT_FALSE(app.m_cats[0].items[2].selected);
  EXPECT_TRUE(redraws([&] { click_on(Act::ToggleItem, 3); })) << "an invalid index still redraws";
  EXPECT_EQ(app.selected_count(), 0);

  click_on(Act::SelectAllSafe);
  EXPECT_EQ(app.selected_count(), 2);
  EXPECT_FALSE(app.m_cats[0].items[1].selected) << "Caution stays unselected";
  EXPECT_FALSE(app.m_cats[1].items[0].selected);
  click_on(Act::SelectNone);
  EXPECT_EQ(app.selected_count(), 0);

  // The manual list is no category, so the bulk selection finds nothing to tick, even though alpha
  // and beta still hold Safe entries.
  app.m_selection = "__manual__";
  click_on(Act::SelectAllSafe);
  EXPECT_EQ(app.selected_count(), 0);
}

TEST_F(InputTest, RightClickRevealsInsteadOfToggling) {
  // A command that cannot start forces the fallback dialog, whose message shows which path the
  // click resolved to without opening a real file manager.
  SettingsStore::instance().mutable_get().file_manager_command = "/nonexistent/file-manager";
  app.m_selection = "alpha";
  click_on(Act::ToggleItem, 1, true);
  EXPECT_FALSE(app.m_cats[0].items[1].selected);
  EXPECT_EQ(app.m_overlay, Overlay::Dialog);
  EXPECT_EQ(app.m_dialog_message, "No file manager answered. The folder is here:\n\n/a/2");

  // Closes the dialog by hand, so that the next click acts on the main view and not on an open
  // overlay.
  app.m_overlay = Overlay::None;
  click_on(Act::SelectCategory, 1, true);
  EXPECT_EQ(app.m_selection, "alpha") << "a right click on a category does not select it";
  EXPECT_EQ(app.m_dialog_message, "No file manager answered. The folder is here:\n\n/folders/beta");

  app.m_overlay = Overlay::None;
  app.m_manual.push_back(entry("/manual/x"));
  click_on(Act::OpenManualItem, 0);
  EXPECT_EQ(app.m_dialog_message, "No file manager answered. The folder is here:\n\n/manual/x");

  app.m_overlay = Overlay::None;
  // One manual entry and two categories exist, so index 1 and index 5 are both out of range. The
  // overlay was reset just above, so a dialog from either click would show.
  click_on(Act::OpenManualItem, 1);
  click_on(Act::RevealCategory, 5);
  EXPECT_EQ(app.m_overlay, Overlay::None) << "invalid indices reveal nothing";
}

// Language is the only overlay with a parent: it returns to Settings, and the others close
// entirely. A click on empty space with nothing open changes no overlay but still redraws.
TEST_F(InputTest, ClickWithoutTargetStepsOneOverlayBack) {
  struct Case {
    Overlay before, after;
  };
  for (const Case& c : {Case{Overlay::Language, Overlay::Settings}, Case{Overlay::Settings, Overlay::None},
                        Case{Overlay::About, Overlay::None}, Case{Overlay::Dialog, Overlay::None},
                        Case{Overlay::None, Overlay::None}}) {
    app.m_overlay = c.before;
    app.m_targets.clear();
    EXPECT_TRUE(redraws([&] { app.on_click(500, 500, false); }));
    EXPECT_EQ(app.m_overlay, c.after) << static_cast<int>(c.before);
  }
  // The backdrop of an open overlay does the same.
  app.m_overlay = Overlay::Language;
  click_on(Act::CloseOverlay);
  EXPECT_EQ(app.m_overlay, Overlay::Settings);
}

TEST_F(InputTest, OverlayTransitions) {
  SettingsStore::instance().mutable_get().file_manager_command = "thunar";
  click_on(Act::AppMenu);
  EXPECT_EQ(app.m_overlay, Overlay::Settings);
  // Opening Settings copies the stored command into the field and puts the caret at its end, byte
  // 6 for "thunar", but does not start editing.
  EXPECT_EQ(app.m_fm_text, "thunar");
  EXPECT_EQ(app.m_fm_caret, 6u);
  EXPECT_FALSE(app.m_fm_editing);

  click_on(Act::OpenLanguage);
  EXPECT_EQ(app.m_overlay, Overlay::Language);
  click_on(Act::SettingsLang, App::CMD_LANG_AUTO);
  EXPECT_EQ(app.m_overlay, Overlay::Settings);
  EXPECT_EQ(SettingsStore::instance().get().language, "auto");

  // The same button closes Settings when it is already open, so it works as a toggle.
  click_on(Act::AppMenu);
  EXPECT_EQ(app.m_overlay, Overlay::None);

  click_on(Act::About);
  EXPECT_EQ(app.m_overlay, Overlay::About);
  click_on(Act::CloseOverlay);
  EXPECT_EQ(app.m_overlay, Overlay::None);

  // A dialog replaces Settings; closing it goes back to no overlay.
  app.m_overlay = Overlay::Settings;
  app.show_dialog("t", "m", {{App::CMD_CANCEL, "Close", false, true}});
  click_on(Act::DialogButton, App::CMD_CANCEL);
  EXPECT_EQ(app.m_overlay, Overlay::None);

  app.show_dialog("t", "m", {});
  // The dialog was opened without buttons, which shows that the click is handled by the command id
  // in the target and not looked up in the button list.
  click_on(Act::DialogButton, App::CMD_SHOW_MANUAL);
  EXPECT_EQ(app.m_overlay, Overlay::None);
  EXPECT_EQ(app.m_selection, "__manual__");
}

TEST_F(InputTest, LanguageChoiceIsStoredAndApplied) {
  // The menu command is the first language id plus the position in this list, so the test searches
  // for German instead of relying on its place.
  const std::vector<LanguageInfo> languages = I18n::instance().available();
  int german = -1;
  for (size_t i = 0; i < languages.size(); ++i)
    if (languages[i].code == "de") german = static_cast<int>(i);
  ASSERT_GE(german, 0);

  app.m_overlay = Overlay::Language;
  click_on(Act::SettingsLang, App::CMD_LANG_FIRST + german);
  EXPECT_EQ(SettingsStore::instance().get().language, "de");
  EXPECT_EQ(I18n::instance().effective_language(), "de");
  EXPECT_EQ(app.m_overlay, Overlay::Settings);

  // One past the last entry, the smallest command that no longer names a language.
  click_on(Act::SettingsLang, App::CMD_LANG_FIRST + static_cast<int>(languages.size()));
  EXPECT_EQ(SettingsStore::instance().get().language, "de") << "an unknown entry changes nothing";

  // Reads the file itself, because the checks above would also pass if the choice had changed only
  // in memory.
  std::ifstream file(home.path(".config/Brellvane/settings.json"));
  std::stringstream saved;
  saved << file.rdbuf();
  EXPECT_NE(saved.str().find("\"language\": \"de\""), std::string::npos) << saved.str();
  // The translations are shared by the whole process, so English is put back for whatever runs
  // next.
  I18n::instance().set_language("en");
}

TEST_F(InputTest, ThemeChoiceIsStoredAndApplied) {
  struct Case {
    int command;
    const char* theme;
  };
  // The order matters: dark is chosen twice to show that it can be left and re-entered, and the
  // unknown 999 comes after auto, so its expected value is whatever was stored before. For auto
  // the resulting colours depend on the desktop, which is why m_dark is not checked there.
  for (const Case& c : {Case{App::CMD_THEME_DARK, "dark"}, Case{App::CMD_THEME_LIGHT, "light"},
                        Case{App::CMD_THEME_DARK, "dark"}, Case{App::CMD_THEME_AUTO, "auto"}, Case{999, "auto"}}) {
    click_on(Act::SettingsTheme, c.command);
    EXPECT_EQ(SettingsStore::instance().get().theme, c.theme) << c.command;
    if (c.command != App::CMD_THEME_AUTO && c.command != 999) {
      EXPECT_EQ(app.m_dark, c.command == App::CMD_THEME_DARK) << c.command;
    }
  }
}

// A click on another entry moves the highlight, and a click on the highlighted one clears it to
// -1, which means no group.
TEST_F(InputTest, LegendEntryTogglesTheHighlight) {
  click_on(Act::LegendEntry, 3);
  EXPECT_EQ(app.m_highlight_group, 3);
  click_on(Act::LegendEntry, 5);
  EXPECT_EQ(app.m_highlight_group, 5);
  click_on(Act::LegendEntry, 5);
  EXPECT_EQ(app.m_highlight_group, -1);
}

TEST_F(InputTest, CancelOnlyRaisesTheFlagAndRescanWaitsForTheWorker) {
  click_on(Act::CancelScan);
  EXPECT_TRUE(app.m_cancel->load());

  // Only the flags are set and no thread runs. An accepted rescan would replace the two hand-made
  // categories, so their count shows that the request was refused.
  app.m_scanning = true;
  click_on(Act::Rescan);
  EXPECT_EQ(app.m_cats.size(), 2u) << "no new scan while one runs";
  app.m_scanning = false;
  app.m_cleaning = true;
  click_on(Act::Rescan);
  EXPECT_EQ(app.m_cats.size(), 2u) << "no new scan while a clean runs";
}

TEST_F(InputTest, F5ControlRAndTheRescanButtonStartAScan) {
  // Gives the scan exactly one entry to find in the Gradle cache, the folder modules-2, which the
  // item count at the end relies on.
  home.mkdir(".gradle/caches/modules-2");
  struct Case {
    const char* what;
    std::function<void()> press;
  };
  const Case cases[] = {
      {"F5", [&] { key(GDK_KEY_F5); }},
      {"Control+r", [&] { key(GDK_KEY_r, CONTROL); }},
      {"Control+r with Caps Lock", [&] { key(GDK_KEY_R, GdkModifierType(GDK_CONTROL_MASK | GDK_LOCK_MASK)); }},
      {"F5 with an overlay open", [&] { app.m_overlay = Overlay::About; key(GDK_KEY_F5); }},
      {"rescan button", [&] { click_on(Act::Rescan); }},
  };
  for (const Case& c : cases) {
    {
      // The worker shares m_cats with this thread, so the list is touched only under the mutex.
      // Emptying it proves that the category found later comes from the new scan.
      std::lock_guard<std::mutex> lock(app.m_mutex);
      app.m_cats.clear();
    }
    c.press();
    EXPECT_TRUE(app.m_scanning) << c.what;
    // With no main loop running, the test has to poll by itself: on_poll is what collects the
    // finished thread, and the loop ends once it is no longer joinable. The short sleep keeps it
    // from spinning while the worker is busy.
    while (app.m_worker.joinable()) {
      if (app.m_worker_running) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      app.on_poll();
    }
    // Held until the end of the pass, because current_category returns a pointer into the list
    // that the mutex guards.
    std::lock_guard<std::mutex> lock(app.m_mutex);
    app.m_selection = "gradleCaches";
    const CatState* gradle = app.current_category();
    ASSERT_NE(gradle, nullptr) << c.what;
    EXPECT_EQ(gradle->items.size(), 1u) << c.what;
  }
}

// Moving within one target normally costs no frame. The exceptions are the legend and a
// highlighted chart, where each motion has to redraw.
TEST_F(InputTest, MotionTracksTheHoveredTarget) {
  target(Act::SelectCategory, 1, {0, 0, 100, 100});
  target(Act::LegendEntry, 4, {200, 0, 100, 100});
  EXPECT_TRUE(redraws([&] { app.on_motion(50, 50); }));
  EXPECT_EQ(app.m_hover_act, Act::SelectCategory);
  EXPECT_EQ(app.m_hover_index, 1);
  EXPECT_EQ(app.m_mouse_x, 50);
  EXPECT_FALSE(redraws([&] { app.on_motion(60, 60); })) << "same target, nothing to change";
  EXPECT_TRUE(redraws([&] { app.on_motion(250, 50); }));
  EXPECT_TRUE(redraws([&] { app.on_motion(260, 50); })) << "the chart follows the pointer over the legend";
  EXPECT_TRUE(redraws([&] { app.on_motion(500, 500); }));
  EXPECT_EQ(app.m_hover_act, Act::None);
  EXPECT_EQ(app.m_hover_index, 0);
  // The highlight alone makes the motion redraw here, since the pointer stays outside both
  // targets.
  app.m_highlight_group = 2;
  EXPECT_TRUE(redraws([&] { app.on_motion(510, 500); })) << "a highlighted chart redraws";
}

TEST_F(InputTest, EscapeWalksBackThroughTheOverlays) {
  app.m_overlay = Overlay::Language;
  key(GDK_KEY_Escape);
  EXPECT_EQ(app.m_overlay, Overlay::Settings);
  key(GDK_KEY_Escape);
  EXPECT_EQ(app.m_overlay, Overlay::None);
  EXPECT_FALSE(redraws([&] { key(GDK_KEY_Escape); })) << "no overlay: nothing to do";

  // Escape ends the editing by committing it, not by discarding it, so "nemo" is stored although
  // the key usually means cancel.
  open_settings_and_edit("nemo");
  key(GDK_KEY_Escape);
  EXPECT_FALSE(app.m_fm_editing);
  EXPECT_EQ(app.m_overlay, Overlay::Settings) << "the first Escape only ends the editing";
  EXPECT_EQ(stored_command(), "nemo");
  key(GDK_KEY_Escape);
  EXPECT_EQ(app.m_overlay, Overlay::None);
}

TEST_F(InputTest, ScrollKeys) {
  app.m_content_height = 1000;  // 400 pixels more than the visible 600
  struct Case {
    guint key;
    double before, after;
  };
  // The visible 600 less one 60-pixel arrow step. Page Up from 600 therefore lands on 60, while
  // Page Down from 0 would reach 540 and is held at the limit of 400.
  const double page = 540;
  for (const Case& c : {Case{GDK_KEY_Down, 0, 60}, Case{GDK_KEY_Down, 380, 400}, Case{GDK_KEY_Down, 400, 400},
                        Case{GDK_KEY_Page_Down, 0, 400}, Case{GDK_KEY_Up, 100, 40}, Case{GDK_KEY_Up, 30, 0},
                        Case{GDK_KEY_Page_Up, 399, 0}, Case{GDK_KEY_Page_Up, 600, 600 - page},
                        Case{GDK_KEY_Home, 321, 0}}) {
    app.m_scroll = c.before;
    EXPECT_TRUE(redraws([&] { key(c.key); }));
    EXPECT_EQ(app.m_scroll, c.after) << c.key << " from " << c.before;
  }

  // By the same sum a visible height of 100 would give a page of 40, so the minimum takes over.
  // The content is made tall enough that the end of the list cannot limit the step.
  app.m_r_content.h = 100;
  app.m_content_height = 10000;
  app.m_scroll = 0;
  key(GDK_KEY_Page_Down);
  EXPECT_EQ(app.m_scroll, 80) << "a page is at least 80 pixels";

  // Content height minus visible height is negative here, -50, and the scroll limit must then be 0
  // and not a negative offset.
  app.m_content_height = 50;  // shorter than the visible area
  app.m_scroll = 0;
  key(GDK_KEY_Down);
  key(GDK_KEY_Page_Down);
  EXPECT_EQ(app.m_scroll, 0);

  EXPECT_FALSE(redraws([&] { key(GDK_KEY_End); })) << "End has no binding";
  EXPECT_FALSE(redraws([&] { key(GDK_KEY_r); })) << "a plain r does nothing";
  EXPECT_FALSE(redraws([&] { key(GDK_KEY_x, CONTROL); }));
}

TEST_F(InputTest, WheelOverTheMirroredSidebarScrollsItInRightToLeft) {
  // The sidebar is drawn at the right edge: 832 ... 1100 of a 1100-pixel window.
  app.m_width = 1100;
  // The stored rectangles stay in left-to-right coordinates and the pointer is mirrored instead:
  // 1100 - 1000 = 100 falls in the sidebar, and 1100 - 100 = 1000 in the content.
  app.m_rtl = true;
  app.m_sidebar_height = 800;
  app.m_content_height = 700;
  app.on_scroll(1000, 300, 60);
  EXPECT_EQ(app.m_sidebar_scroll, 60);
  EXPECT_EQ(app.m_scroll, 0);
  app.on_scroll(100, 300, 60);
  EXPECT_EQ(app.m_scroll, 60) << "the content lies at the left";
  EXPECT_EQ(app.m_sidebar_scroll, 60);
}

TEST_F(InputTest, WheelScrollsWhatIsUnderThePointer) {
  app.m_sidebar_height = 800;  // 200 more than the visible 600
  app.m_content_height = 700;  // 100 more
  app.on_scroll(100, 300, 60);
  EXPECT_EQ(app.m_sidebar_scroll, 60);
  EXPECT_EQ(app.m_scroll, 0);
  // The point is exactly 0 + 268 and 46 + 600, so the far edges count as inside. The offset would
  // become 60 + 500 = 560 and is held at 200.
  app.on_scroll(268, 646, 500);  // the sidebar's corner counts as the sidebar
  EXPECT_EQ(app.m_sidebar_scroll, 200);
  app.on_scroll(100, 300, -500);
  EXPECT_EQ(app.m_sidebar_scroll, 0);

  // Two steps make 120, but only 100 pixels lie below the visible part, so the second one is cut
  // short.
  app.on_scroll(700, 300, 60);
  app.on_scroll(700, 300, 60);
  EXPECT_EQ(app.m_scroll, 100);
  EXPECT_EQ(app.m_sidebar_scroll, 0);
  EXPECT_TRUE(redraws([&] { app.on_scroll(700, 300, 0); })) << "a sideways gesture moves nothing but redraws";
  EXPECT_EQ(app.m_scroll, 100);

  app.m_content_height = 300;
  app.m_scroll = 0;
  app.on_scroll(700, 300, 60);
  EXPECT_EQ(app.m_scroll, 0) << "short content never scrolls";

  GdkEventScroll event = {};
  struct Case {
    GdkScrollDirection direction;
    double delta_y, step;
  };
  // A wheel notch is worth 60 pixels whatever delta_y says. Smooth events scale the same 60 by
  // their delta, so 0.5 gives 30 and -2 gives -120, and sideways directions give 0.
  for (const Case& c : {Case{GDK_SCROLL_UP, 0, -60}, Case{GDK_SCROLL_DOWN, 0, 60}, Case{GDK_SCROLL_LEFT, 0, 0},
                        Case{GDK_SCROLL_RIGHT, 0, 0}, Case{GDK_SCROLL_SMOOTH, 0.5, 30},
                        Case{GDK_SCROLL_SMOOTH, -2, -120}}) {
    event.direction = c.direction;
    event.delta_y = c.delta_y;
    EXPECT_EQ(App::wheel_step(event), c.step) << c.direction;
  }
}

TEST_F(InputTest, FieldRefusesQuotesBackslashesAndControlCharacters) {
  open_settings_and_edit("ab");
  key(GDK_KEY_quotedbl);
  key(GDK_KEY_backslash);
  EXPECT_EQ(app.m_fm_text, "ab");
  // Pasting skips a refused character and goes on, but a line break ends it. The quote, backslash
  // and tab drop out, leaving xyzw, and the second line is never reached.
  app.fm_paste("x\"y\\z\tw\nsecond line");
  EXPECT_EQ(app.m_fm_text, "abxyzw");
  app.fm_paste("q\r\nr");
  EXPECT_EQ(app.m_fm_text, "abxyzwq");
  EXPECT_EQ(app.m_fm_caret, 7u);
}

// The delete byte passes the paste filter and is caught only when the field is committed. The
// commit then empties both the field and the stored command, so the earlier "nemo" is not kept.
TEST_F(InputTest, PastedDeleteByteMakesTheCommandInvalid) {
  SettingsStore::instance().mutable_get().file_manager_command = "nemo";
  open_settings_and_edit("");
  app.fm_paste("nau\x7Ftilus");
  EXPECT_EQ(app.m_fm_text, "nau\x7Ftilus");
  key(GDK_KEY_Return);
  EXPECT_FALSE(app.m_fm_editing);
  EXPECT_EQ(app.m_fm_text, "");
  EXPECT_EQ(stored_command(), "");
}

// The limit counts bytes, not characters, so a two-byte letter is refused at 299 while a plain one
// still fits.
TEST_F(InputTest, FieldStopsAt300Bytes) {
  open_settings_and_edit(std::string(299, 'a'));
  key(GDK_KEY_eacute);  // two bytes would make 301
  EXPECT_EQ(app.m_fm_text.size(), 299u);
  key(GDK_KEY_b);
  EXPECT_EQ(app.m_fm_text.size(), 300u);
  key(GDK_KEY_c);
  EXPECT_EQ(app.m_fm_text.size(), 300u);

  app.m_fm_text = std::string(298, 'a');
  app.m_fm_caret = 0;
  // After x the text has 299 bytes and é would make 301, so the paste ends there. The y is not
  // inserted either, although it alone would fit.
  app.fm_paste("x\xC3\xA9y");  // x é y: only whole characters fit
  EXPECT_EQ(app.m_fm_text, "x" + std::string(298, 'a'));
  EXPECT_EQ(app.m_fm_text.size(), 299u);
  app.fm_paste("\xC3\xA9");
  EXPECT_EQ(app.m_fm_text.size(), 299u) << "a character that would cross the limit is dropped whole";
}

// The caret is a byte offset that must stay on a UTF-8 character boundary. Stopping inside é would
// let Delete or an insertion split its two bytes.
TEST_F(InputTest, CaretMovesOverWholeCharacters) {
  open_settings_and_edit("");
  for (guint k : {GDK_KEY_c, GDK_KEY_a, GDK_KEY_f, GDK_KEY_eacute}) key(k);
  EXPECT_EQ(app.m_fm_text, "caf\xC3\xA9");
  key(GDK_KEY_BackSpace);
  EXPECT_EQ(app.m_fm_text, "caf");
  EXPECT_EQ(app.m_fm_caret, 3u);

  app.m_fm_text = "a\xC3\xA9z";
  // The bytes are a at 0, é at 1 and 2, z at 3, so 4 is the end. Two steps left go to 3 and then
  // 1, jumping over offset 2.
  app.m_fm_caret = 4;
  key(GDK_KEY_Left);
  key(GDK_KEY_Left);
  EXPECT_EQ(app.m_fm_caret, 1u);
  key(GDK_KEY_Right);
  EXPECT_EQ(app.m_fm_caret, 3u);
  key(GDK_KEY_Left);
  key(GDK_KEY_Delete);
  EXPECT_EQ(app.m_fm_text, "az");
  key(GDK_KEY_Home);
  EXPECT_EQ(app.m_fm_caret, 0u);
  // At the start BackSpace and Left have nothing to act on, and at the end Delete and Right do not
  // either. Both the text and the caret must stay as they are.
  key(GDK_KEY_BackSpace);
  key(GDK_KEY_Left);
  EXPECT_EQ(app.m_fm_text, "az");
  EXPECT_EQ(app.m_fm_caret, 0u);
  key(GDK_KEY_End);
  key(GDK_KEY_Delete);
  key(GDK_KEY_Right);
  EXPECT_EQ(app.m_fm_text, "az");
  EXPECT_EQ(app.m_fm_caret, 2u);
  key(GDK_KEY_ntilde);
  EXPECT_EQ(app.m_fm_text, "az\xC3\xB1");
}

// While editing, the field sees a key before the shortcuts do, so a key that yields a character
// becomes text even with Control held.
TEST_F(InputTest, ControlLettersTypeWhileTheFieldHasFocus) {
  open_settings_and_edit("");
  key(GDK_KEY_r, CONTROL);
  EXPECT_EQ(app.m_fm_text, "r");
  EXPECT_FALSE(app.m_scanning) << "Control+r typed an r instead of rescanning";
  EXPECT_EQ(app.m_cats.size(), 2u);

  // Keys without a character still scroll.
  app.m_content_height = 1000;
  key(GDK_KEY_Down);
  EXPECT_EQ(app.m_scroll, 60);
  EXPECT_EQ(app.m_fm_text, "r");

  // Outside Settings the field never receives keys.
  app.m_overlay = Overlay::None;
  // Editing was never ended, only the overlay changed, so the field needs both the editing flag
  // and an open Settings overlay to take keys.
  key(GDK_KEY_a);
  EXPECT_EQ(app.m_fm_text, "r");
}

TEST_F(InputTest, CommitTrimsAndValidates) {
  struct Case {
    std::string typed, stored;
  };
  for (const Case& c : {Case{"  nautilus --select %s  ", "nautilus --select %s"}, Case{" \t \t", ""},
                        Case{"\tdolphin --select %s %s\t", "dolphin --select %s %s"}, Case{"nemo", "nemo"}}) {
    // Starting from a different command makes each row prove a real write, including the one where
    // blanks alone are trimmed to an empty command.
    SettingsStore::instance().mutable_get().file_manager_command = "previous";
    open_settings_and_edit(c.typed);
    key(GDK_KEY_Tab);
    EXPECT_FALSE(app.m_fm_editing);
    EXPECT_EQ(app.m_fm_text, c.stored) << c.typed;
    EXPECT_EQ(app.m_fm_caret, c.stored.size());
    EXPECT_EQ(stored_command(), c.stored) << c.typed;
  }

  // A click anywhere else commits too; clicking the field itself keeps editing.
  open_settings_and_edit("thunar ");
  click_on(Act::EditFileManager);
  EXPECT_TRUE(app.m_fm_editing);
  app.m_targets.clear();
  // This click hits no target, so it does two things: it commits the trimmed text, and then it
  // closes Settings like any click on empty space.
  app.on_click(5, 5, false);
  EXPECT_FALSE(app.m_fm_editing);
  EXPECT_EQ(stored_command(), "thunar");
  EXPECT_EQ(app.m_overlay, Overlay::None);

  // An unchanged command is not written again.
  const std::string settings_file = home.path(".config/Brellvane/settings.json");
  // With the file deleted, any write during the next commit would create it again, so its absence
  // shows that the unchanged command was skipped.
  ASSERT_EQ(std::remove(settings_file.c_str()), 0);
  open_settings_and_edit("thunar");
  key(GDK_KEY_KP_Enter);
  std::ifstream absent(settings_file);
  EXPECT_FALSE(absent.good());
}

TEST_F(InputTest, ClearAndTestFileManager) {
  open_settings_and_edit("nemo");
  key(GDK_KEY_Return);
  // Starts editing again after the commit, so that the clear button is tested on an active field
  // and has to end the editing as well.
  app.fm_begin_edit();
  click_on(Act::ClearFileManager);
  EXPECT_EQ(app.m_fm_text, "");
  EXPECT_EQ(app.m_fm_caret, 0u);
  EXPECT_FALSE(app.m_fm_editing);
  EXPECT_EQ(stored_command(), "");

  open_settings_and_edit("/nonexistent/file-manager");
  // The commit has to come before the launch, because the test starts the stored command and would
  // otherwise try the previous one.
  click_on(Act::TestFileManager);
  EXPECT_EQ(stored_command(), "/nonexistent/file-manager") << "the field is committed first";
  EXPECT_EQ(app.m_overlay, Overlay::Dialog);
  EXPECT_EQ(app.m_dialog_title, "File manager");
  EXPECT_EQ(app.m_dialog_message,
            "The file manager could not be started. Check the command, or empty the field to use the system "
            "default.");
  ASSERT_EQ(app.m_dialog_buttons.size(), 1u);
  EXPECT_EQ(app.m_dialog_buttons[0].id, App::CMD_CANCEL);
  EXPECT_TRUE(app.m_dialog_buttons[0].cancel);
  EXPECT_FALSE(app.m_dialog_buttons[0].destructive);

  app.m_overlay = Overlay::Settings;
  // The standard utility true starts and exits with success, so it stands for a working file
  // manager without opening a window. The field gets the same text, so the commit leaves the
  // command as it is.
  SettingsStore::instance().mutable_get().file_manager_command = "true";
  app.m_fm_text = "true";
  click_on(Act::TestFileManager);
  EXPECT_EQ(app.m_overlay, Overlay::Settings) << "a file manager that starts needs no dialog";
}

}  // namespace

namespace {

// The sort control steps through size, age and name, re-sorts every
// category at once and keeps the choice in the settings file.
TEST_F(InputTest, TheSortControlStepsThroughTheOrdersAndIsRemembered) {
  // Sizes 10, 5, 20 and ages 10, 500, 100 days give each order its own sequence, so no step can
  // pass with the list left as the previous step sorted it.
  const time_t now = ::time(nullptr);
  app.m_cats[0].items[0].modified = now - 10 * 86400;  // /a/1
  app.m_cats[0].items[1].modified = now - 500 * 86400;  // /a/2
  app.m_cats[0].items[1].size = 5;
  app.m_cats[0].items[2].modified = now - 100 * 86400;  // /a/3
  app.m_cats[0].items[2].size = 20;
  app.m_selection = "alpha";
  const auto order = [&] {
    std::vector<std::string> paths;
    for (const Item& it : app.m_cats[0].items) paths.push_back(it.path);
    return paths;
  };
  const struct {
    EntryOrder order;
    const char* word;
    // Default settings sort by size, so the first click moves on to age and the third comes back
    // round. Age puts the oldest first, and size the largest first.
    std::vector<std::string> paths;
  } steps[] = {
      {EntryOrder::Age, "age", {"/a/2", "/a/3", "/a/1"}},
      {EntryOrder::Name, "name", {"/a/1", "/a/2", "/a/3"}},
      {EntryOrder::Size, "size", {"/a/3", "/a/1", "/a/2"}},
  };
  for (const auto& step : steps) {
    click_on(Act::SortEntries);
    EXPECT_EQ(app.m_entry_order, step.order);
    EXPECT_EQ(order(), step.paths) << step.word;
    // The default order is stored by leaving it out.
    const std::string stored = read_file(SettingsStore::instance().path());
    if (step.order == EntryOrder::Size)
      EXPECT_EQ(stored.find("entry_order"), std::string::npos) << stored;
    else
      EXPECT_NE(stored.find(std::string("\"entry_order\": \"") + step.word + "\""), std::string::npos) << stored;
  }
}

// "Older than…" asks for the number of days; a choice ticks in the category
// it was asked in, or from the overview in every category.
TEST_F(InputTest, OlderThanAsksForTheDaysAndTicksWhereItWasAsked) {
  // At 200 days, the entries lie between the 180 and 365 day choices, so the two overview choices
  // below must give opposite results.
  const time_t old = ::time(nullptr) - 200 * 86400;
  for (CatState& c : app.m_cats)
    for (Item& it : c.items) it.modified = old;
  app.m_cats[0].items[2].modified = ::time(nullptr) - 86400;  // /a/3, yesterday
  // Collects from every category, so a tick that lands outside the shown one would appear in the
  // result.
  const auto ticked = [&] {
    std::vector<std::string> paths;
    for (const CatState& c : app.m_cats)
      for (const Item& it : c.items)
        if (it.selected) paths.push_back(it.path);
    return paths;
  };
  app.m_selection = "alpha";
  click_on(Act::OlderThan, 0);
  ASSERT_EQ(app.m_overlay, Overlay::Dialog);
  std::vector<std::string> labels;
  for (const App::DialogButton& b : app.m_dialog_buttons) labels.push_back(b.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"30 days", "90 days", "180 days", "365 days", "Cancel"}));
  // The command is the first id plus the position of the label, so 1 means 90 days. Of the three
  // entries in alpha, /a/1 passes at 200 days, /a/2 is Caution, and /a/3 is one day old.
  click_on(Act::DialogButton, App::CMD_OLDER_THAN_FIRST + 1);  // 90 days
  EXPECT_EQ(app.m_overlay, Overlay::None);
  EXPECT_EQ(ticked(), std::vector<std::string>{"/a/1"}) << "not Caution, not yesterday's, not another category";

  // Clears the tick from the previous choice, so that the empty result after Cancel shows that
  // cancelling ticks nothing.
  click_on(Act::SelectNone);
  click_on(Act::OlderThan, 0);
  click_on(Act::DialogButton, App::CMD_CANCEL);
  EXPECT_TRUE(ticked().empty());

  // An empty selection is the overview, and the index -1 in the clicks below goes with it instead
  // of a category position.
  app.m_selection.clear();
  click_on(Act::OlderThan, -1);
  click_on(Act::DialogButton, App::CMD_OLDER_THAN_FIRST + 3);  // 365 days
  EXPECT_TRUE(ticked().empty()) << "nothing is that old";
  click_on(Act::OlderThan, -1);
  // 200 days exceed 180, so beta now takes part as well. The Caution entry and yesterday's one are
  // still left out.
  click_on(Act::DialogButton, App::CMD_OLDER_THAN_FIRST + 2);  // 180 days
  EXPECT_EQ(ticked(), (std::vector<std::string>{"/a/1", "/b/1"})) << "from the overview, every category";
}

}  // namespace

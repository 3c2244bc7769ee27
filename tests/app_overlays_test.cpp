// SPDX-License-Identifier: GPL-3.0-or-later
// The overlays drawn offscreen: the dialog's height for its wrapped lines and
// its buttons from the end edge in both directions, the Settings panel's
// targets inside and outside a Snap, the command field's caret, the language
// grid, About with its icon, panels shrinking in a narrow window, and clicks
// on the backdrop stepping back one level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app.h"
#include "i18n.h"
#include "offscreen.h"
#include "sample_model.h"
#include "temp_home.h"

namespace {

using Act = App::Act;
using Overlay = App::Overlay;

// Keeps the order in which the targets were registered, which the tests rely on when they index
// the result. The pointers lead into the frame, so the frame must outlive them.
std::vector<const App::HitTarget*> targets_of(const Frame& frame, Act act) {
  std::vector<const App::HitTarget*> found;
  for (const App::HitTarget& t : frame.targets)
    if (t.act == act) found.push_back(&t);
  return found;
}

// Choosing a theme or a language saves the settings: into a home of its own.
class OverlayTest : public ::testing::Test {
 protected:
  // Clears the Snap variables so that the results do not depend on where the tests are started;
  // the panels change their height when they are set. The sample model fills the window, so there
  // are real targets for an overlay to hide.
  OverlayTest() {
    for (const char* name : {"SNAP", "SNAP_VERSION", "SNAP_REVISION"}) unsetenv(name);
    app.m_cats = realistic_model();
    app.m_fm_detected = "Files";
    app.m_fm_detected_valid = true;
  }
  // The environment belongs to the whole process. Tests set these variables and leave them set,
  // even when an assertion ends them early, so clearing them here keeps the next test from drawing
  // the Snap layout.
  ~OverlayTest() override {
    for (const char* name : {"SNAP", "SNAP_VERSION", "SNAP_REVISION"}) unsetenv(name);
  }
  void dialog(const std::string& message, std::vector<App::DialogButton> buttons) {
    app.show_dialog("Title", message, std::move(buttons));
  }
  // One button of each sort: plain, destructive and cancel. The 7 is merely an id that the tests
  // can recognise again.
  static std::vector<App::DialogButton> three_buttons() {
    return {{7, "First", false, false}, {App::CMD_CLEAN_CONFIRM, "Delete", true, false},
            {App::CMD_CANCEL, "Cancel", false, true}};
  }

  // Declared before the app so that it is set up first and torn down last; the app then exists
  // only while the temporary home does.
  TempHome home;
  App app;
};

// Hit testing lets the later target win, so the backdrop has to be registered first: it then gets
// only the clicks that no control of the panel claims. Registered last, it would swallow them all.
TEST_F(OverlayTest, BackdropReplacesEveryTargetBelowAndComesFirst) {
  app.m_overlay = Overlay::About;
  const Frame frame = render_frame(app);
  ASSERT_FALSE(frame.targets.empty());
  const App::HitTarget& backdrop = frame.targets.front();
  EXPECT_EQ(backdrop.act, Act::CloseOverlay);
  EXPECT_FLOAT_EQ(backdrop.rect.w, 1100);
  EXPECT_FLOAT_EQ(backdrop.rect.h, 720);
  for (Act below : {Act::SelectOverview, Act::About, Act::AppMenu, Act::TopConsumer, Act::Clean})
    EXPECT_EQ(frame.find(below), nullptr) << static_cast<int>(below);
  // The window under the backdrop is dimmed: the toolbar's white turns grey.
  EXPECT_LT(colour_distance(frame.pixel(600, 20), "#A5A5A5"), 8);
}

// The height is 150 plus 20 a line, and the panel is centred. With three lines it is 210 high and
// starts at 255, so the buttons sit at 255 + 210 - 48 = 417; with no message they sit at 387.
TEST_F(OverlayTest, DialogGrowsTwentyPixelsPerLine) {
  struct Case {
    const char* label;
    std::string message;
    int lines;
  } cases[] = {
      {"no message", "", 0},
      {"one short line", "Short.", 1},
      {"three paragraphs", "One\nTwo\nThree", 3},
      {"an empty line still counts", "One\n\nThree", 3},
      {"a paragraph that wraps", std::string(30, 'w').append(" ").append(std::string(30, 'w')), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    dialog(c.message, three_buttons());
    const Frame frame = render_frame(app);
    const double height = 20 * c.lines + 150;
    const double top = (720 - height) / 2;
    const App::HitTarget* cancel = frame.find(Act::DialogButton, App::CMD_CANCEL);
    ASSERT_NE(cancel, nullptr);
    EXPECT_FLOAT_EQ(cancel->rect.y, static_cast<float>(top + height - 48));
    // The panel ends at its height: panel colour just inside, backdrop just outside.
    EXPECT_LT(colour_distance(frame.pixel(550, static_cast<int>(top + height) - 3), "#FFFFFF"), 4);
    EXPECT_GT(colour_distance(frame.pixel(550, static_cast<int>(top + height) + 3), "#FFFFFF"), 40);
  }
}

TEST_F(OverlayTest, DialogButtonsRunFromTheEndEdgeInBothDirections) {
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl ? "right to left" : "left to right");
    dialog("Message", three_buttons());
    const Frame frame = render_frame(app, {1100, 720, rtl ? "ar" : "en"});
    const auto buttons = targets_of(frame, Act::DialogButton);
    ASSERT_EQ(buttons.size(), 3u);
    // Registered from the last of the list, which sits at the end edge.
    EXPECT_EQ(buttons[0]->index, App::CMD_CANCEL);
    EXPECT_EQ(buttons[1]->index, App::CMD_CLEAN_CONFIRM);
    EXPECT_EQ(buttons[2]->index, 7);
    const float panel_x = (1100 - 460) / 2.0f;
    for (const App::HitTarget* b : buttons) EXPECT_FLOAT_EQ(b->rect.h, 34);
    if (!rtl) {
      EXPECT_FLOAT_EQ(buttons[0]->rect.x + buttons[0]->rect.w, panel_x + 460 - 24);
      EXPECT_FLOAT_EQ(buttons[1]->rect.x + buttons[1]->rect.w, buttons[0]->rect.x - 10);
      EXPECT_FLOAT_EQ(buttons[2]->rect.x + buttons[2]->rect.w, buttons[1]->rect.x - 10);
    } else {
      EXPECT_FLOAT_EQ(buttons[0]->rect.x, panel_x + 24);
      EXPECT_FLOAT_EQ(buttons[1]->rect.x, buttons[0]->rect.x + buttons[0]->rect.w + 10);
      EXPECT_FLOAT_EQ(buttons[2]->rect.x, buttons[1]->rect.x + buttons[1]->rect.w + 10);
    }
    // Only the destructive button wears the gradient.
    const auto centre = [&](const App::HitTarget* b) {
      return frame.pixel(static_cast<int>(b->rect.x + 4), static_cast<int>(b->rect.y + b->rect.h / 2));
    };
    EXPECT_LT(colour_distance(centre(buttons[1]), Palette::light().brand_from), 40);
    EXPECT_LT(colour_distance(centre(buttons[0]), "#FFFFFF"), 4);
  }
}

// The native round has to come first: the variable set for the second round stays set until the
// fixture is destroyed.
TEST_F(OverlayTest, SettingsTargetsInsideAndOutsideASnap) {
  for (const bool snap : {false, true}) {
    SCOPED_TRACE(snap ? "in a Snap" : "native");
    if (snap) setenv("SNAP", "/snap/brellvane/1", 1);
    app.m_overlay = Overlay::Settings;
    app.m_fm_text.clear();
    const Frame frame = render_frame(app);
    // The panel is centred, so its 18 extra pixels move its top up by 9, from 141 to 132. All
    // expected places are counted from that top.
    const float height = snap ? 456 : 438;
    const float x0 = (1100 - 470) / 2.0f, y0 = (720 - height) / 2, left = x0 + 22, right = x0 + 470 - 22;
    // Applies only to what lies below the warning. The language button is at 141 + 332 = 473
    // natively and at 132 + 350 = 482 in a Snap, so on screen it moves by 9, not 18.
    const float shift = snap ? 18 : 0;

    const auto themes = targets_of(frame, Act::SettingsTheme);
    ASSERT_EQ(themes.size(), 3u);
    EXPECT_EQ(themes[0]->index, App::CMD_THEME_AUTO);
    EXPECT_EQ(themes[1]->index, App::CMD_THEME_LIGHT);
    EXPECT_EQ(themes[2]->index, App::CMD_THEME_DARK);
    EXPECT_FLOAT_EQ(themes[0]->rect.x, left);
    for (const App::HitTarget* t : themes) EXPECT_FLOAT_EQ(t->rect.y, y0 + 80);
    EXPECT_FLOAT_EQ(themes[1]->rect.x, themes[0]->rect.x + themes[0]->rect.w + 8);

    const App::HitTarget* choose = frame.find(Act::ChooseProjects);
    const App::HitTarget* test = frame.find(Act::TestFileManager);
    ASSERT_TRUE(choose && test);
    EXPECT_FLOAT_EQ(choose->rect.x + choose->rect.w, right);
    EXPECT_FLOAT_EQ(choose->rect.y, y0 + 140);
    EXPECT_FLOAT_EQ(test->rect.x + test->rect.w, right);
    EXPECT_FLOAT_EQ(test->rect.y, y0 + 214);

    const App::HitTarget* field = frame.find(Act::EditFileManager);
    ASSERT_NE(field, nullptr);
    EXPECT_FLOAT_EQ(field->rect.y, y0 + 244) << "the field does not move in a Snap";
    EXPECT_FLOAT_EQ(field->rect.w, 470 - 44) << "an empty field has no clear button";
    EXPECT_EQ(frame.find(Act::ClearFileManager), nullptr);

    const App::HitTarget* language = frame.find(Act::OpenLanguage);
    ASSERT_NE(language, nullptr);
    EXPECT_FLOAT_EQ(language->rect.y, y0 + 332 + shift);
    // The backdrop and the close button share one act. The backdrop is registered first, so index
    // 1 is the button here and in the tests below.
    const auto closers = targets_of(frame, Act::CloseOverlay);
    ASSERT_EQ(closers.size(), 2u) << "the backdrop and the close button";
    EXPECT_FLOAT_EQ(closers[1]->rect.y, y0 + height - 44);
    EXPECT_FLOAT_EQ(closers[1]->rect.x + closers[1]->rect.w / 2, 550);

    // The warning, in the warning colour, only inside a Snap.
    bool warning = false;
    // Searches a strip 12 pixels high across the panel's inner width and stops at the first match.
    // The tolerance of 50 is there because the smoothed edges of small text are blends of its
    // colour and the background.
    for (int x = static_cast<int>(left); x < static_cast<int>(right) && !warning; ++x)
      for (int y = static_cast<int>(y0 + 300); y < static_cast<int>(y0 + 312); ++y)
        if (colour_distance(frame.pixel(x, y), "#B26A00") < 50) warning = true;
    EXPECT_EQ(warning, snap);
  }
}

// The 30 pixels taken from the field are the button's 24 and a gap of 6, so the button ends
// exactly where an empty field would: 396 + 6 + 24 = 426.
TEST_F(OverlayTest, CommandFieldMakesRoomForTheClearButton) {
  app.m_overlay = Overlay::Settings;
  app.m_fm_text = "nemo %s";
  const Frame frame = render_frame(app);
  const App::HitTarget* field = frame.find(Act::EditFileManager);
  const App::HitTarget* clear = frame.find(Act::ClearFileManager);
  ASSERT_TRUE(field && clear);
  EXPECT_FLOAT_EQ(field->rect.w, 470 - 44 - 30);
  EXPECT_FLOAT_EQ(clear->rect.x, field->rect.x + field->rect.w + 6);
  EXPECT_FLOAT_EQ(clear->rect.w, 24);
  EXPECT_FLOAT_EQ(clear->rect.y, field->rect.y);
}

// The caret's on-screen column in the field, or -1.
int caret_column(const Frame& frame, const App::HitTarget& field) {
  // Looks along a single row, 15 pixels below the field's top, which the caret must cross.
  const int y = static_cast<int>(field.rect.y + 15);
  // Leaves out 4 pixels at either end so that the field's own border cannot be taken for the
  // caret. The first match from the left wins.
  for (int x = static_cast<int>(field.rect.x + 4); x < static_cast<int>(field.rect.x + field.rect.w - 4); ++x)
    if (colour_distance(frame.pixel(x, y), "#FF599E") < 70) return x;
  return -1;
}

TEST_F(OverlayTest, CaretFollowsTheTextInBothDirections) {
  app.m_overlay = Overlay::Settings;
  app.m_fm_text = "ab %s";
  app.fm_begin_edit();
  // Set after editing has begun, so that the caret's place is the one this test chose.
  app.m_fm_caret = 0;
  const Frame ltr = render_frame(app);
  const App::HitTarget* field = ltr.find(Act::EditFileManager);
  ASSERT_NE(field, nullptr);
  const int at_start = caret_column(ltr, *field);
  EXPECT_NEAR(at_start, field->rect.x + 9, 2) << "before the first character";

  // Right to left: the short text sits at the field's right end and the
  // caret before its first character is at that text's left edge.
  const Frame rtl = render_frame(app, {1100, 720, "ar"});
  const App::HitTarget* rtl_field = rtl.find(Act::EditFileManager);
  ASSERT_NE(rtl_field, nullptr);
  const int rtl_start = caret_column(rtl, *rtl_field);
  // The text keeps the same inset of 9 pixels on the right as it has on the left in the other
  // direction.
  const float text_end = rtl_field->rect.x + rtl_field->rect.w - 9;
  // The caret should be one text width left of that end. The width of five characters depends on
  // the font, so a range of 20 to 60 pixels is accepted.
  EXPECT_GT(rtl_start, text_end - 60);
  EXPECT_LT(rtl_start, text_end - 20);

  // A text far longer than the field, the caret at its end: the text
  // scrolls so the caret stays inside.
  app.m_fm_text = std::string(200, 'x') + " %s";
  app.m_fm_caret = app.m_fm_text.size();
  const Frame scrolled = render_frame(app);
  const int at_end = caret_column(scrolled, *scrolled.find(Act::EditFileManager));
  // Rules out -1 first, so that a caret scrolled out of the field is reported as missing and not
  // as misplaced.
  ASSERT_GT(at_end, 0);
  EXPECT_GT(at_end, field->rect.x + field->rect.w - 40);
}

TEST_F(OverlayTest, LanguageGridHasFifteenRowsInThreeColumns) {
  app.m_overlay = Overlay::Language;
  const Frame frame = render_frame(app);
  const auto cells = targets_of(frame, Act::SettingsLang);
  const size_t languages = I18n::instance().available().size();
  ASSERT_EQ(languages, 44u);
  ASSERT_EQ(cells.size(), languages + 1);
  const float height = 26 * 15 + 124;
  const float x0 = (1100 - 600) / 2.0f, y0 = (720 - height) / 2, column = (600 - 44) / 3.0f;
  for (size_t k = 0; k < cells.size(); ++k) {
    SCOPED_TRACE(k);
    // Listed by name; each cell names its language's place in available().
    const std::vector<size_t> order = language_chooser_order(I18n::instance().available());
    EXPECT_EQ(cells[k]->index, k == 0 ? App::CMD_LANG_AUTO : App::CMD_LANG_FIRST + static_cast<int>(order[k - 1]));
    EXPECT_FLOAT_EQ(cells[k]->rect.x, x0 + 22 + static_cast<float>(k / 15) * column);
    EXPECT_FLOAT_EQ(cells[k]->rect.y, y0 + 60 + static_cast<float>(k % 15) * 26);
    EXPECT_FLOAT_EQ(cells[k]->rect.w, column - 6);
    EXPECT_FLOAT_EQ(cells[k]->rect.h, 24);
  }
  const auto closers = targets_of(frame, Act::CloseOverlay);
  ASSERT_EQ(closers.size(), 2u);
  EXPECT_FLOAT_EQ(closers[1]->rect.y, y0 + height - 44);

  // A window lower than the panel: the panel shrinks and its cells scroll
  // between the title and the close button, which keeps its place; only
  // the cells in view take clicks.
  const FrameSetup short_window{1100, 420};
  const Frame low = render_frame(app, short_window);
  const float close_y = 20 + (420 - 40) - 44;
  EXPECT_FLOAT_EQ(targets_of(low, Act::CloseOverlay)[1]->rect.y, close_y);
  const auto low_cells = targets_of(low, Act::SettingsLang);
  ASSERT_LT(low_cells.size(), languages + 1);
  EXPECT_EQ(low_cells[0]->index, App::CMD_LANG_AUTO);
  EXPECT_FLOAT_EQ(low_cells[1]->rect.y - low_cells[0]->rect.y, 26);
  for (const App::HitTarget* cell : low_cells) EXPECT_LE(cell->rect.y + cell->rect.h, close_y);
  // The wheel over the cells brings the last row into view; the screen below does not move.
  for (int i = 0; i < 10; ++i) app.on_scroll(550, 200, 60);
  EXPECT_EQ(app.m_scroll, 0);
  const Frame scrolled = render_frame(app, short_window);
  const App::HitTarget* last = nullptr;
  for (const App::HitTarget* cell : targets_of(scrolled, Act::SettingsLang))
    if (cell->index == App::CMD_LANG_FIRST + static_cast<int>(languages) - 1) last = cell;
  ASSERT_NE(last, nullptr) << "the last language is reached";
  EXPECT_FLOAT_EQ(last->rect.h, 24) << "and shown whole";
  EXPECT_LE(last->rect.y + last->rect.h, close_y);
  EXPECT_EQ(scrolled.find(Act::SettingsLang, App::CMD_LANG_AUTO), nullptr) << "the first row went up";
}

TEST_F(OverlayTest, ChoosingALanguageReturnsToSettingsInThatLanguage) {
  app.m_overlay = Overlay::Language;
  const Frame frame = render_frame(app);
  const std::vector<LanguageInfo> languages = I18n::instance().available();
  // German is looked up by its code, as its command depends on its place in the list.
  size_t german = 0;
  while (german < languages.size() && languages[german].code != "de") ++german;
  ASSERT_LT(german, languages.size());
  const App::HitTarget* cell = frame.find(Act::SettingsLang, App::CMD_LANG_FIRST + static_cast<int>(german));
  ASSERT_NE(cell, nullptr);
  // The click is matched against the targets of the last frame drawn, so the grid must have been
  // rendered before. Ten pixels in is well inside a cell 24 high.
  app.on_click(cell->rect.x + 10, cell->rect.y + 10, false);
  EXPECT_EQ(app.m_overlay, Overlay::Settings);
  EXPECT_EQ(I18n::instance().language(), "de");
  EXPECT_STREQ(tr("Settings"), "Einstellungen");
}

// The extra line adds 20 to the height, which lifts the centred panel by 10, from 190 to 180. The
// links are 20 further down the panel in a Snap, so on screen they move from 428 to 438 for the
// website and from 452 to 462 for the contact.
TEST_F(OverlayTest, AboutShowsTheIconAndItsLinksAndGrowsForTheSnapLine) {
  for (const bool snap : {false, true}) {
    SCOPED_TRACE(snap ? "in a Snap" : "native");
    if (snap) setenv("SNAP_VERSION", "1.1.0", 1);
    app.m_overlay = Overlay::About;
    const Frame frame = render_frame(app);
    const float height = snap ? 360 : 340, y0 = (720 - height) / 2, x0 = (1100 - 440) / 2.0f;
    const App::HitTarget* web = frame.find(Act::LinkWebsite);
    const App::HitTarget* mail = frame.find(Act::LinkContact);
    ASSERT_TRUE(web && mail);
    const float a = y0 + (snap ? 190 : 170);
    EXPECT_FLOAT_EQ(web->rect.y, a + 68);
    EXPECT_FLOAT_EQ(mail->rect.y, a + 92);
    EXPECT_NEAR(web->rect.x + web->rect.w / 2, 550, 0.01);
    EXPECT_NEAR(mail->rect.x + mail->rect.w / 2, 550, 0.01);
    EXPECT_FLOAT_EQ(targets_of(frame, Act::CloseOverlay)[1]->rect.y, y0 + height - 46);
    // The icon's chip, left of its gear: the pink end of the gradient.
    const Frame::Pixel chip = frame.pixel(static_cast<int>(x0 + (440 - 72) / 2 + 12), static_cast<int>(y0 + 26 + 30));
    EXPECT_GT(chip.r, 230);
    EXPECT_LT(chip.g, 150);
  }
}

// In a window 400 wide the panel is 340 wide and runs from 30 to 370. The chosen target must end
// at 348 in Settings and at 346 in the dialog.
TEST_F(OverlayTest, NarrowWindowShrinksEveryPanel) {
  struct Case {
    Overlay overlay;
    Act act;  // a target whose end edge is the panel's end edge less its inset
    float inset;
  } cases[] = {
      {Overlay::Settings, Act::ChooseProjects, 22},
      {Overlay::Dialog, Act::DialogButton, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.overlay));
    if (c.overlay == Overlay::Dialog)
      dialog("This message fills one line in a wide dialog but two at this width.", three_buttons());
    app.m_overlay = c.overlay;
    const Frame frame = render_frame(app, {400, 720});
    const App::HitTarget* t = frame.find(c.act);
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->rect.x + t->rect.w, 30 + 340 - c.inset) << "the panel is the window less 60";
  }
  // The dialog's text wraps to the narrower panel.
  const Frame wide = render_frame(app, {1100, 720});
  // The dialog from the loop's last case is still open, and both frames draw it. Moving that case
  // away from the end would leave no dialog buttons to find here.
  const Frame narrow = render_frame(app, {400, 720});
  const float wide_top = wide.find(Act::DialogButton, App::CMD_CANCEL)->rect.y;
  const float narrow_top = narrow.find(Act::DialogButton, App::CMD_CANCEL)->rect.y;
  // The panel is centred, so each added line of 20 pixels lowers the buttons by only 10.
  EXPECT_GT(narrow_top, wide_top) << "more lines push the buttons down";

  app.m_overlay = Overlay::Language;
  const Frame language = render_frame(app, {400, 720});
  EXPECT_FLOAT_EQ(targets_of(language, Act::SettingsLang)[0]->rect.w, (340 - 44) / 3.0f - 6);
}

TEST_F(OverlayTest, BackdropClicksStepBackOneLevel) {
  struct Case {
    Overlay from, to;
  } cases[] = {
      {Overlay::Language, Overlay::Settings},
      {Overlay::Settings, Overlay::None},
      {Overlay::About, Overlay::None},
      {Overlay::Dialog, Overlay::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.from));
    if (c.from == Overlay::Dialog) dialog("Message", three_buttons());
    app.m_overlay = c.from;
    // Drawing registers the targets that the click is tested against; without it the click would
    // meet those of the previous overlay.
    render_frame(app);
    // A point near the bottom left corner, outside each of the four panels: even the tallest, the
    // language grid, ends at 617.
    app.on_click(12, 700, false);
    EXPECT_EQ(app.m_overlay, c.to);
  }
  // Inside a panel but on none of its controls: the panel stays.
  const struct {
    Overlay overlay;
    float height;
  } panels[] = {{Overlay::About, 340}, {Overlay::Settings, 438}, {Overlay::Language, 514}};
  for (const auto& panel : panels) {
    SCOPED_TRACE(static_cast<int>(panel.overlay));
    app.m_overlay = panel.overlay;
    render_frame(app);
    // The backdrop covers this point as well, so the panel itself has to keep the click from
    // closing it.
    app.on_click(550, (720 - panel.height) / 2 + 6, false);  // just inside the top edge
    EXPECT_EQ(app.m_overlay, panel.overlay);
  }
}

// The chooser reads in one order whatever the language: by script, then by
// name without case and accents; and every name stands on the row's
// baseline, Devanagari and Bengali ones too.
TEST_F(OverlayTest, LanguagesAreListedByNameAndShareTheirRowsBaseline) {
  app.m_overlay = Overlay::Language;
  app.m_a11y_listening = true;
  const std::vector<LanguageInfo> languages = I18n::instance().available();
  for (const char* language : {"en", "ar"}) {
    SCOPED_TRACE(language);
    const Frame frame = render_frame(app, {1100, 720, language});
    // Cells in reading order of the columns: Automatic, then the names.
    std::vector<std::string> names;
    for (const App::HitTarget* cell : targets_of(frame, Act::SettingsLang))
      if (cell->index != App::CMD_LANG_AUTO) names.push_back(languages[cell->index - App::CMD_LANG_FIRST].native_name);
    ASSERT_EQ(names.size(), languages.size());
    const auto at = [&](const std::string& name) {
      return std::find(names.begin(), names.end(), name) - names.begin();
    };
    EXPECT_LT(at("Slovenščina"), at("Suomi"));
    EXPECT_LT(at("Suomi"), at("Svenska"));
    EXPECT_LT(at("Català"), at("Čeština")) << "accents set aside: C-a before C-e";
    EXPECT_LT(at("Čeština"), at("Dansk"));
    EXPECT_LT(at("Türkçe"), at("Ελληνικά")) << "Latin names together, first";
    EXPECT_LT(at("Ελληνικά"), at("Български"));
    EXPECT_LT(at("Українська"), at("עברית"));
    EXPECT_LT(at("فارسی"), at("हिन्दी"));
    EXPECT_LT(at("नेपाली"), at("বাংলা"));
    EXPECT_LT(at("ไทย"), at("한국어"));
    EXPECT_EQ(at("繁體中文"), static_cast<long>(names.size()) - 1);

    // Each painted name's baseline, by the row its cell is in.
    std::map<int, std::vector<double>> baselines;
    for (const App::PaintedText& t : app.m_painted_texts) {
      if (t.rect.y < 100 || !t.on_overlay) continue;
      const GObjectPtr<PangoLayout> layout = app.layout_for(t.text, App::Font::Body);
      const double baseline = t.rect.y + pango_layout_get_baseline(layout.get()) / static_cast<double>(PANGO_SCALE);
      baselines[static_cast<int>(t.rect.y + t.rect.h / 2) / 26].push_back(baseline);
    }
    ASSERT_GE(baselines.size(), 10u);
    for (const auto& [row, values] : baselines) {
      SCOPED_TRACE(row);
      EXPECT_LT(*std::max_element(values.begin(), values.end()) - *std::min_element(values.begin(), values.end()),
                0.51);
    }
  }
}

// A note whose end carries the meaning wraps to a second line before it is
// cut, and the panel grows below it.
TEST_F(OverlayTest, SettingsNotesWrapBeforeTheyAreCut) {
  app.m_overlay = Overlay::Settings;
  app.m_fm_detected_valid = true;
  const Frame english = render_frame(app);
  const App::HitTarget* field = english.find(Act::OpenLanguage);
  ASSERT_NE(field, nullptr);
  const float english_y = field->rect.y;
  for (const char* language : {"el", "tl"}) {
    SCOPED_TRACE(language);
    app.m_a11y_listening = true;
    const Frame frame = render_frame(app, {1100, 720, language});
    const std::string hint = tr("Empty uses the system default. %s becomes the path.");
    const App::HitTarget* command = frame.find(Act::EditFileManager);
    const App::HitTarget* moved = frame.find(Act::OpenLanguage);
    ASSERT_NE(command, nullptr);
    ASSERT_NE(moved, nullptr);
    // What is painted between the command field and the language heading.
    std::string shown;
    for (const App::PaintedText& t : app.m_painted_texts)
      if (t.on_overlay && t.rect.y > command->rect.y + command->rect.h && t.rect.y + t.rect.h < moved->rect.y - 16)
        shown += t.text;
    EXPECT_EQ(shown, hint) << "whole, on two lines";
    // The panel grows by the line (14) and stays centred: the field moves down by half of it and one line.
    EXPECT_FLOAT_EQ(moved->rect.y, english_y + 14 - 7);
  }
}

}  // namespace

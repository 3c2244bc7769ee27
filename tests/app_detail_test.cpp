// SPDX-License-Identifier: GPL-3.0-or-later
// The category detail and the manual list drawn offscreen: where the cards
// and their targets sit in a scrolled list longer than the window, that cards
// out of view are neither drawn nor clickable but still counted in the
// published height, what a card shows (keep pill, unmeasured size, the check
// box in both directions), the waiting and empty pictures, and the fall-back
// to the overview, a list that shrinks under its offset. Also the pure
// helpers behind them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app.h"
#include "i18n.h"
#include "offscreen.h"
#include "sample_model.h"

namespace {

using Act = App::Act;

// The regions of a 1100 x 720 frame: content from x 268, y 46, 832 x 600;
// cards from x 268 + 22, 832 - 50 wide; the list from y 46 + 22 + 70.
constexpr float CARD_X = 290, CARD_W = 782, LIST_TOP = 138, VIEW_BOTTOM = 646;

std::vector<const App::HitTarget*> targets_of(const Frame& frame, Act act) {
  std::vector<const App::HitTarget*> found;
  for (const App::HitTarget& t : frame.targets)
    if (t.act == act) found.push_back(&t);
  return found;
}

bool overlaps(const RectF& a, const RectF& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The text colour, told apart from the secondary one (#6B6B70).
bool dark_text(Frame::Pixel p) { return colour_distance(p, "#1E1E1E") < 40; }
bool red(Frame::Pixel p) { return p.r > p.g + 60 && p.r > p.b + 60; }

// Columns x0..x1 of row band y0..y1 that hold a pixel of the kind, as runs
// [first, last] from left to right; gaps up to 6 pixels (between letters)
// stay inside a run.
std::vector<std::pair<int, int>> ink_runs(const Frame& frame, int x0, int x1, int y0, int y1,
                                          bool (*kind)(Frame::Pixel)) {
  std::vector<std::pair<int, int>> runs;
  for (int x = x0; x < x1; ++x) {
    bool inked = false;
    for (int y = y0; y < y1 && !inked; ++y) inked = kind(frame.pixel(x, y));
    if (!inked) continue;
    if (!runs.empty() && runs.back().second >= x - 6)
      runs.back().second = x;
    else
      runs.push_back({x, x});
  }
  return runs;
}

// The sample machine with one more category, shown in the content area.
void show(App& app, CatState cat) {
  app.m_cats = realistic_model();
  app.m_cats.push_back(std::move(cat));
  app.m_selection = app.m_cats.back().def.id;
}

TEST(AppDetail, ScrolledLongListRegistersOnlyTheCardsInViewAndCountsThemAll) {
  App app;
  show(app, long_list_category(40));
  // Card 3 is half under the header, cards 0-2 above the list entirely.
  app.m_scroll = 3 * 104 + 50;
  const Frame frame = render_frame(app);
  // Below a header whose subtitle takes one line or two.
  const float list_top = static_cast<float>(app.m_focus.list.view.y);
  ASSERT_GE(list_top, LIST_TOP);

  const auto cards = targets_of(frame, Act::ToggleItem);
  ASSERT_EQ(cards.size(), 6u) << "cards 3 to 8 touch the list's view";
  for (size_t k = 0; k < cards.size(); ++k) {
    const int i = static_cast<int>(k) + 3;
    SCOPED_TRACE(i);
    EXPECT_EQ(cards[k]->index, i);
    EXPECT_FLOAT_EQ(cards[k]->rect.x, CARD_X);
    EXPECT_FLOAT_EQ(cards[k]->rect.w, CARD_W);
    const float top = list_top - static_cast<float>(app.m_scroll) + i * 104;
    // The part of the card inside the list, never the part under the header
    // or below the content.
    EXPECT_FLOAT_EQ(cards[k]->rect.y, std::max(top, list_top));
    EXPECT_FLOAT_EQ(cards[k]->rect.y + cards[k]->rect.h, std::min(top + 96, VIEW_BOTTOM));
  }
  EXPECT_DOUBLE_EQ(app.m_content_height, (list_top - 46) + 40 * 104 + 22);

  for (Act header : {Act::SelectAllSafe, Act::SelectNone, Act::RevealCategory, Act::OlderThan, Act::SortEntries}) {
    const App::HitTarget* button = frame.find(header);
    ASSERT_NE(button, nullptr);
    for (const App::HitTarget* card : cards) EXPECT_FALSE(overlaps(card->rect, button->rect));
  }

  // A click in the middle of a card ticks that entry and no other.
  const RectF& fifth = cards[2]->rect;
  app.on_click(fifth.x + fifth.w / 2, fifth.y + fifth.h / 2, false);
  const std::vector<Item>& items = app.m_cats.back().items;
  EXPECT_TRUE(items[5].selected);
  EXPECT_FALSE(items[4].selected);
  EXPECT_FALSE(items[6].selected);
}

TEST(AppDetail, CardsUnderTheHeaderAreNotPainted) {
  App app;
  show(app, long_list_category(40));
  app.m_scroll = 390;  // card 3 runs across the header's lower edge
  const Frame frame = render_frame(app);
  const int list_top = static_cast<int>(app.m_focus.list.view.y);
  ASSERT_LT(list_top - 390 + 3 * 104, list_top) << "card 3 starts under the header";
  // Between the summary line and the list, right of the title: the window's
  // background, not the card's white.
  EXPECT_LT(colour_distance(frame.pixel(700, list_top - 6), "#F2F1F4"), 4);
  EXPECT_LT(colour_distance(frame.pixel(700, list_top + 12), "#FFFFFF"), 4) << "the card's visible part is there";
}

TEST(AppDetail, TenThousandEntriesPublishTheFullHeightFromAnyScroll) {
  App app;
  show(app, long_list_category(10000));
  for (double scroll : {0.0, 520000.0, 10000 * 104.0 - 500}) {
    SCOPED_TRACE(scroll);
    app.m_scroll = scroll;
    const Frame frame = render_frame(app);
    EXPECT_DOUBLE_EQ(app.m_content_height, (app.m_focus.list.view.y - 46) + 10000 * 104 + 22);
    const auto cards = targets_of(frame, Act::ToggleItem);
    EXPECT_GE(cards.size(), 5u);
    EXPECT_LE(cards.size(), 7u);
  }
}

TEST(AppDetail, KeepPillSitsBetweenTheShortenedNameAndTheSize) {
  const std::string name = "a-version-folder-with-a-name-long-enough-to-be-shortened-in-every-card-of-the-list-"
                           "even-on-a-wide-screen-like-this-one";
  std::vector<Item> items = {sample_item("/opt/x/" + name, 2000), sample_item("/opt/y/" + name, 1000)};
  items[0].keep_hint = true;
  items[0].safety = Risky;
  App app;
  show(app, sample_category("versions", Android, "Versions", Layers, std::move(items)));
  const Frame frame = render_frame(app);
  const auto cards = targets_of(frame, Act::ToggleItem);
  ASSERT_EQ(cards.size(), 2u);

  // The name line of each card, from the text column to the card's end.
  const auto name_line = [&](const App::HitTarget* card, bool (*kind)(Frame::Pixel)) {
    const int y = static_cast<int>(card->rect.y);
    return ink_runs(frame, static_cast<int>(card->rect.x) + 46, static_cast<int>(card->rect.x + card->rect.w), y + 10,
                    y + 26, kind);
  };
  const auto kept_text = name_line(cards[0], dark_text);
  const auto plain_text = name_line(cards[1], dark_text);
  const auto pill = name_line(cards[0], red);
  ASSERT_GE(kept_text.size(), 2u) << "a name and a size";
  ASSERT_GE(plain_text.size(), 2u);
  ASSERT_FALSE(pill.empty()) << "the red pill's text";
  EXPECT_EQ(name_line(cards[1], red).size(), 0u) << "no pill without the hint";

  const int kept_name_end = kept_text.front().second, plain_name_end = plain_text.front().second;
  EXPECT_LT(kept_name_end, pill.front().first) << "the name ends before the pill";
  EXPECT_GT(kept_text.back().first, pill.back().second) << "the size comes after the pill";
  EXPECT_LT(kept_name_end, plain_name_end - 60) << "the pill's room is taken from the name";
}

TEST(AppDetail, UnmeasuredSizeShowsAnEllipsis) {
  std::vector<Item> items = {sample_item("/opt/measured", 182 * 1024 * 1024), sample_item("/opt/unmeasured", -1)};
  App app;
  show(app, sample_category("sizes", Android, "Sizes", Layers, std::move(items)));
  const Frame frame = render_frame(app);
  const auto cards = targets_of(frame, Act::ToggleItem);
  ASSERT_EQ(cards.size(), 2u);
  const auto size_ink = [&](const App::HitTarget* card) {
    const int y = static_cast<int>(card->rect.y);
    const int end = static_cast<int>(card->rect.x + card->rect.w) - 16;
    const auto runs = ink_runs(frame, end - 150, end + 1, y + 10, y + 26, dark_text);
    return runs.empty() ? 0 : runs.back().second - runs.front().first + 1;
  };
  EXPECT_GT(size_ink(cards[0]), 50) << "182.00 MB";
  EXPECT_GT(size_ink(cards[1]), 0);
  EXPECT_LT(size_ink(cards[1]), 14) << "one ellipsis character";
}

TEST(AppDetail, ScanningCategoryShowsTheWaitingPictureAndAnEmptyOneSaysNothingFound) {
  struct Case {
    const char* label;
    bool scanning, did_scan;
    bool waiting_picture;
  } cases[] = {
      {"still scanning", true, false, true},
      {"not scanned yet", false, false, true},
      {"scanned, nothing there", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CatState cat = sample_category("gone-empty", Android, "Empty", Layers, {});
    cat.scanning = c.scanning;
    cat.did_scan = c.did_scan;
    App app;
  show(app, std::move(cat));
    const Frame frame = render_frame(app);
    EXPECT_NE(frame.find(Act::RevealCategory), nullptr) << "the folder can be opened even when empty";
    EXPECT_EQ(frame.find(Act::SelectAllSafe), nullptr);
    EXPECT_EQ(frame.find(Act::SelectNone), nullptr);
    EXPECT_EQ(frame.find(Act::ToggleItem), nullptr);
    EXPECT_DOUBLE_EQ(app.m_content_height, 600);
    // Inside the waiting picture's disc, left of its gear: the pale gradient.
    const int cx = 268 + 832 / 2, cy = static_cast<int>(LIST_TOP + (VIEW_BOTTOM - LIST_TOP) * 0.42);
    const Frame::Pixel disc = frame.pixel(cx - 34, cy);
    EXPECT_EQ(colour_distance(disc, "#F2F1F4") > 8, c.waiting_picture);
  }
}

TEST(AppDetail, LongTitleStopsShortOfTheHeaderButtonsInEveryLanguage) {
  App app;
  show(app, sample_category("titled", Android, std::string(12, 'W') + " a title far too long for the header " +
                                               std::string(12, 'W'), Layers, {sample_item("/opt/a", 1000)}));
  int crowded = 0;  // languages whose three buttons need more than the usual 280 pixels
  for (const LanguageInfo& language : I18n::instance().available()) {
    SCOPED_TRACE(language.code);
    const Frame frame = render_frame(app, {1100, 720, language.code});
    const App::HitTarget* safe = frame.find(Act::SelectAllSafe);
    const App::HitTarget* open = frame.find(Act::RevealCategory);
    ASSERT_TRUE(safe && open);
    // On screen, the columns from just before the first button to the last one.
    const int x0 = static_cast<int>(language.rtl ? open->rect.x : safe->rect.x - 4);
    const int x1 = static_cast<int>(language.rtl ? safe->rect.x + safe->rect.w + 4 : open->rect.x + open->rect.w);
    if (x1 - x0 - 4 > 280) ++crowded;
    // The buttons start 8 pixels below the title's top: the ink above them
    // there can only be the title's.
    const int top = static_cast<int>(safe->rect.y) - 8;
    for (int x = x0; x < x1; ++x)
      for (int y = top + 2; y < top + 8; ++y) ASSERT_FALSE(dark_text(frame.pixel(x, y))) << x << ", " << y;
  }
  EXPECT_GT(crowded, 0) << "no language needs more than the usual room, so the case above went untried";
}

// In a narrow window the buttons would leave the title no room: they move to
// a row of their own below the summary, and the list starts below them.
TEST(AppDetail, ANarrowWindowGivesTheTitleTheWholeWidthAndTheButtonsARowBelow) {
  for (const char* language : {"en", "ar"}) {
    SCOPED_TRACE(language);
    App app;
    show(app, sample_detail_category());
    const Frame wide = render_frame(app, {1100, 720, language});
    const Frame narrow = render_frame(app, {600, 720, language});
    const float header_top = 46 + 22;
    EXPECT_FLOAT_EQ(wide.find(Act::SelectAllSafe)->rect.y, header_top + 8) << "beside the title where it fits";
    for (Act act : {Act::SelectAllSafe, Act::SelectNone, Act::RevealCategory}) {
      const App::HitTarget* button = narrow.find(act);
      ASSERT_TRUE(button);
      EXPECT_GE(button->rect.y, header_top + 61) << "below the summary line";
    }
    // All five fit between the screen's margins, on as many rows as they
    // need, none over another, and the cards start below the lowest.
    const bool mirrored = std::string(language) == "ar";
    const float content_start = mirrored ? 0 : 204, content_end = mirrored ? 600 - 204 : 600;
    const Act header[] = {Act::SortEntries, Act::OlderThan, Act::SelectAllSafe, Act::SelectNone, Act::RevealCategory};
    float lowest = 0;
    for (size_t i = 0; i < std::size(header); ++i) {
      const App::HitTarget* a = narrow.find(header[i]);
      ASSERT_TRUE(a) << static_cast<int>(header[i]);
      EXPECT_GE(a->rect.x, content_start + 22) << static_cast<int>(header[i]);
      EXPECT_LE(a->rect.x + a->rect.w, content_end - 22) << static_cast<int>(header[i]);
      lowest = std::max(lowest, a->rect.y + a->rect.h);
      for (size_t j = i + 1; j < std::size(header); ++j) {
        const App::HitTarget* b = narrow.find(header[j]);
        ASSERT_TRUE(b);
        const bool apart = a->rect.x + a->rect.w <= b->rect.x || b->rect.x + b->rect.w <= a->rect.x ||
                           a->rect.y + a->rect.h <= b->rect.y || b->rect.y + b->rect.h <= a->rect.y;
        EXPECT_TRUE(apart) << static_cast<int>(header[i]) << " and " << static_cast<int>(header[j]);
      }
    }
    const auto cards = targets_of(narrow, Act::ToggleItem);
    ASSERT_FALSE(cards.empty());
    EXPECT_GE(cards[0]->rect.y, lowest) << "no card under the buttons";
    // The title is written out, not shortened to an ellipsis: its ink spans
    // the whole of "SDK platforms".
    const bool rtl = std::string(language) == "ar";
    const int x0 = rtl ? 0 : 204 + 22 + 60, x1 = rtl ? 600 - 204 + 0 - 22 - 60 : 600;
    const auto runs = ink_runs(narrow, x0, x1, static_cast<int>(header_top) + 4, static_cast<int>(header_top) + 22,
                               dark_text);
    ASSERT_FALSE(runs.empty());
    EXPECT_GT(runs.back().second - runs.front().first, 80);
  }
}

TEST(AppDetail, SelectionOfAVanishedCategoryShowsTheOverview) {
  App app;
  app.m_cats = realistic_model();
  app.m_selection = "projectsFolderThatIsGone";
  const Frame frame = render_frame(app, {1100, 1100});  // tall enough for the ranking
  EXPECT_EQ(frame.find(Act::RevealCategory), nullptr);
  EXPECT_NE(frame.find(Act::TopConsumer), nullptr) << "the overview's ranking";
}

TEST(AppDetail, CheckBoxIsAtTheEndInRightToLeftAndItsTickKeepsItsShape) {
  std::vector<Item> items = {sample_item("/opt/ticked", 1000, Safe, true)};
  App app;
  show(app, sample_category("ticks", Android, "Ticks", Layers, std::move(items)));
  // The box is filled with a shade of the group's colour that the white tick stands out on.
  const std::string group = legible_on(catalog::group_color(Android), "#FFFFFF", GLYPH_CONTRAST);
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl ? "right to left" : "left to right");
    const Frame frame = render_frame(app, {1100, 720, rtl ? "ar" : "en"});
    const App::HitTarget* card = frame.find(Act::ToggleItem, 0);
    ASSERT_NE(card, nullptr);
    EXPECT_FLOAT_EQ(card->rect.x, rtl ? 1100 - CARD_X - CARD_W : CARD_X);
    // The box: 16 in from the card's start edge, 18 square, centred.
    const int bx = static_cast<int>(rtl ? card->rect.x + card->rect.w - 16 - 18 : card->rect.x + 16);
    const int by = static_cast<int>(card->rect.y + 48 - 9);
    EXPECT_LT(colour_distance(frame.pixel(bx + 15, by + 14), group), 30) << "the box's fill";
    // The tick starts low at the left and rises to the right, in both directions.
    EXPECT_LT(colour_distance(frame.pixel(bx + 5, by + 10), "#FFFFFF"), 60);
    EXPECT_LT(colour_distance(frame.pixel(bx + 13, by + 10), group), 40);
  }
}

TEST(AppDetail, AnEntryFoundByNameSaysWhyAtTheEndOfItsLastLine) {
  // Held back, proven, and a plain cache entry without a verdict; all three
  // show their age at the start of the last line.
  std::vector<Item> items = {sample_item("/home/dev/code/a/out", 3000, Caution), sample_item("/home/dev/code/b/build", 2000),
                             sample_item("/home/dev/.cache/pip", 1000)};
  items[0].verdict = {provenance::State::Unproven, "No sign of a build tool beside or inside it"};
  items[1].verdict = {provenance::State::Proven, "Made by %s", "CMake"};
  App app;
  show(app, sample_category("foundByName", Projects, "Build output", Cube, std::move(items)));
  const auto inked = [](Frame::Pixel p) { return colour_distance(p, "#FFFFFF") > 120 && p.r + p.g + p.b < 600; };
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl ? "right to left" : "left to right");
    const Frame frame = render_frame(app, {1100, 720, rtl ? "ar" : "en"});
    // The end half of each card's last line, where only a reason is drawn.
    const auto end_half = [&](int index, bool (*kind)(Frame::Pixel)) {
      const App::HitTarget* card = frame.find(Act::ToggleItem, index);
      EXPECT_NE(card, nullptr);
      if (!card) return std::vector<std::pair<int, int>>{};
      const int x = static_cast<int>(card->rect.x), w = static_cast<int>(card->rect.w);
      const int y = static_cast<int>(card->rect.y);
      return rtl ? ink_runs(frame, x + 16, x + w / 2, y + 68, y + 82, kind)
                 : ink_runs(frame, x + w / 2, x + w - 16, y + 68, y + 82, kind);
    };
    EXPECT_FALSE(end_half(0, dark_text).empty()) << "the reason that holds it back, in the text colour";
    EXPECT_FALSE(end_half(1, inked).empty()) << "the proof";
    EXPECT_TRUE(end_half(1, dark_text).empty()) << "a proof is quieter than a reason to hold back";
    EXPECT_TRUE(end_half(2, inked).empty()) << "no verdict, no line";
  }
}

TEST(AppManualList, OnlyTheButtonsOfCardsInViewAreClickable) {
  App app;
  app.m_cats = realistic_model();
  app.m_selection = App::MANUAL_SELECTION;
  for (int i = 0; i < 20; ++i) {
    app.m_manual.push_back(sample_item("/home/dev/locked/entry-" + std::to_string(i), i == 1 ? -1 : 1 << 20));
    app.m_manual.back().set_extras().detail = "Permission denied";
  }
  const Frame top = render_frame(app);
  const auto buttons = targets_of(top, Act::OpenManualItem);
  ASSERT_GE(buttons.size(), 5u);
  ASSERT_LE(buttons.size(), 8u);
  const float list_top = buttons[0]->rect.y - (74 - 30) / 2;
  for (size_t i = 0; i < buttons.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(buttons[i]->index, static_cast<int>(i));
    EXPECT_FLOAT_EQ(buttons[i]->rect.x + buttons[i]->rect.w, CARD_X + CARD_W - 14) << "at the card's end";
    EXPECT_FLOAT_EQ(buttons[i]->rect.h, 30);
    EXPECT_FLOAT_EQ(buttons[i]->rect.y, list_top + i * 82 + 22);
  }
  EXPECT_EQ(targets_of(top, Act::ToggleItem).size(), 0u) << "the cards themselves do nothing";
  EXPECT_DOUBLE_EQ(app.m_content_height, list_top - 46 + 20 * 82 + 22);

  // An unmeasured entry shows no size at all; a measured one does.
  const auto size_ink = [&](int row) {
    const int y = static_cast<int>(list_top) + row * 82;
    const int end = static_cast<int>(buttons[row]->rect.x) - 20;
    return ink_runs(top, end - 60, end, y + 10, y + 26, dark_text).size();
  };
  EXPECT_GT(size_ink(0), 0u);
  EXPECT_EQ(size_ink(1), 0u);

  app.m_scroll = 10 * 82;
  const Frame scrolled = render_frame(app);
  const auto later = targets_of(scrolled, Act::OpenManualItem);
  ASSERT_FALSE(later.empty());
  EXPECT_EQ(later.front()->index, 10);
  EXPECT_DOUBLE_EQ(app.m_content_height, list_top - 46 + 20 * 82 + 22);
}

// A list that gets shorter while scrolled to its end, or a window that gets
// taller, still shows what is left in the very next frame.
TEST(AppDetail, AListThatShrinksUnderItsOffsetShowsWhatIsLeftInTheNextFrame) {
  struct Case {
    const char* label;
    int keep;           // entries (or sidebar categories) left
    int taller_by = 0;  // pixels added to the window instead
    bool manual = false;
    bool sidebar = false;
  };
  const Case cases[] = {
      {"the last entries deleted, two left", 2},
      {"ten of forty left, more than the view holds", 10},
      {"the manual list down to one", 1, 0, true},
      {"the sidebar after a rescan with three categories", 3, 0, false, true},
      {"the same list in a window 700 pixels taller", 40, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    App app;
    show(app, long_list_category(40));
    if (c.manual) {
      app.m_manual = long_list_category(40).items;
      app.m_selection = App::MANUAL_SELECTION;
    }
    render_frame(app);
    // Scrolled to the end of the list or the sidebar, as the wheel leaves it.
    app.m_scroll = app.m_content_height - app.m_r_content.h;
    app.m_sidebar_scroll = app.m_sidebar_height - app.m_r_sidebar.h;
    ASSERT_GT(app.m_scroll, 100);
    ASSERT_GT(app.m_sidebar_scroll, 10);
    render_frame(app);

    if (c.sidebar)
      app.m_cats.erase(app.m_cats.begin() + c.keep, app.m_cats.end());
    else if (c.manual)
      app.m_manual.resize(static_cast<size_t>(c.keep));
    else
      app.m_cats.back().items.resize(static_cast<size_t>(c.keep));
    const Frame next = render_frame(app, FrameSetup{1100, 720 + c.taller_by});

    if (c.sidebar) {
      EXPECT_NE(next.find(Act::SelectOverview), nullptr) << "the sidebar's first entry shows";
      EXPECT_NE(next.find(Act::SelectCategory, c.keep - 1), nullptr) << "and its last";
      continue;
    }
    const Act card = c.manual ? Act::OpenManualItem : Act::ToggleItem;
    EXPECT_NE(next.find(card, c.keep - 1), nullptr) << "the last card left shows";
    EXPECT_FALSE(targets_of(next, card).empty());
    EXPECT_LE(app.m_scroll, std::max(0.0, app.m_content_height - app.m_r_content.h));
    if (c.keep <= 2) {
      EXPECT_EQ(app.m_scroll, 0);
      EXPECT_NE(next.find(card, 0), nullptr);
    }
  }
}

TEST(VisibleRows, TableOfViews) {
  // Rows 96 high every 104 pixels; the view runs from 100 to 500.
  struct Case {
    const char* label;
    double first_top;
    int count;
    int begin, end;
  };
  const Case cases[] = {
      {"empty list", 100, 0, 0, 0},
      {"one row", 100, 1, 0, 1},
      {"list shorter than the view", 100, 3, 0, 3},
      {"list longer than the view, at the top", 100, 1000, 0, 4},
      // Rows 0 and 1 end above the view; row 5 starts at 402.
      {"scrolled by two rows and a bit", 100 - 2 * 104 - 10, 1000, 2, 6},
      {"a row whose bottom edge touches the view's top counts", 100 - 96, 1000, 0, 5},
      {"a row whose top edge touches the view's bottom counts", 500 - 3 * 104, 1000, 0, 4},
      {"scrolled to the end", 100 - (1000 * 104 - 400), 1000, 996, 1000},
      {"scrolled past every row", -200000, 1000, 1000, 1000},
      {"list below the view", 600, 10, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const RowSpan span = visible_rows(c.first_top, 96, 104, c.count, 100, 500);
    EXPECT_EQ(span.begin, c.begin);
    EXPECT_EQ(span.end, c.end);
    // Whatever the guess, the span is exactly the rows the painting test admits.
    for (int i = 0; i < c.count && i < 1200; ++i) {
      const double top = c.first_top + i * 104;
      const bool shown = top + 96 >= 100 && top <= 500;
      EXPECT_EQ(shown, i >= span.begin && i < span.end) << "row " << i;
    }
  }
}

TEST(CommandFieldScroll, KeepsTheCaretInViewAndNeverSplitsACharacter) {
  // Every byte 10 pixels wide: a 45-pixel area shows four characters before the caret.
  const auto width = [](const std::string& s) { return 10.0 * s.size(); };
  EXPECT_EQ(fm_scroll_start("", 0, 45, width), 0u);
  EXPECT_EQ(fm_scroll_start("abcd", 4, 45, width), 0u);
  EXPECT_EQ(fm_scroll_start("abcdefgh", 8, 45, width), 4u);
  EXPECT_EQ(fm_scroll_start("abcdefgh", 2, 45, width), 0u) << "the caret near the start needs no scrolling";
  EXPECT_EQ(fm_scroll_start("abcdefgh", 99, 45, width), 4u) << "a caret past the end counts as at the end";
  // "é" is two bytes, 20 pixels here: one fits in 25, and the start moves
  // over each whole.
  const std::string accented = "\xC3\xA9\xC3\xA9\xC3\xA9";
  EXPECT_EQ(fm_scroll_start(accented, accented.size(), 25, width), 4u);
  EXPECT_EQ(fm_scroll_start(accented, accented.size(), 45, width), 2u);
  EXPECT_EQ(fm_scroll_start("abc", 3, 0, width), 3u) << "no room at all: nothing before the caret";
}

}  // namespace

namespace {

// The hover follows the pointer's target when the list moves under a pointer
// that stays put: after three notches of the wheel the card under it is the
// hovered one, and the frame after paints it so.
// Bars of neighbouring cards compare: the same share ends at the same place
// whatever the width of the card's safety pill, in every language and
// direction.
TEST(AppDetail, EveryCardsBarRunsOnTheSameTrack) {
  std::vector<Item> items = {sample_item("/opt/a", 5000, Safe), sample_item("/opt/b", 5000, Caution),
                             sample_item("/opt/c", 5000, Risky)};
  App app;
  show(app, sample_category("bars", Android, "Bars", Layers, std::move(items)));
  for (const char* language : {"en", "de", "ar", "ja"}) {
    SCOPED_TRACE(language);
    const bool rtl = std::string(language) == "ar";
    const Frame frame = render_frame(app, {1100, 720, language});
    std::vector<int> ends;
    for (int i = 0; i < 3; ++i) {
      const App::HitTarget* card = frame.find(Act::ToggleItem, i);
      ASSERT_NE(card, nullptr);
      const std::string colour = catalog::safety_color(app.m_cats.back().items[i].safety);
      // The full bar, in the middle of its 7-pixel height.
      const int y = static_cast<int>(card->rect.y + 53);
      // From the bar's start, 46 in from the card's start edge, to where it stops.
      const int step = rtl ? -1 : 1;
      int x = static_cast<int>(rtl ? card->rect.x + card->rect.w - 47 : card->rect.x + 46);
      ASSERT_LT(colour_distance(frame.pixel(x, y), colour), 40) << i;
      while (colour_distance(frame.pixel(x + step, y), colour) < 40) x += step;
      ends.push_back(x);
    }
    EXPECT_EQ(ends[0], ends[1]) << "Safe and Caution";
    EXPECT_EQ(ends[1], ends[2]) << "Caution and Risky";
  }
}

// Paths are written one way on every screen: the home as "~".
TEST(AppDetail, CardsAndTheManualListWriteTheHomeAsATilde) {
  const char* saved = std::getenv("HOME");
  const std::string home_before = saved ? saved : "";
  setenv("HOME", "/home/dev", 1);
  App app;
  show(app, sample_category("npm", JavaScript, "npm cache", Box, {sample_item("/home/dev/.npm/_cacache", 5000)}));
  app.m_manual = {sample_item("/home/dev/locked/thing", 10)};
  app.m_a11y_listening = true;
  const auto painted = [&](const std::string& text) {
    for (const App::PaintedText& t : app.m_painted_texts)
      if (t.text == text) return true;
    return false;
  };
  render_frame(app);
  EXPECT_TRUE(painted("~/.npm/_cacache"));
  app.m_selection = App::MANUAL_SELECTION;
  render_frame(app);
  EXPECT_TRUE(painted("~/locked/thing"));
  EXPECT_EQ(app.m_manual[0].path, "/home/dev/locked/thing") << "what is opened or deleted keeps the whole path";
  if (saved)
    setenv("HOME", home_before.c_str(), 1);
  else
    unsetenv("HOME");
}

// A leftover the project search found names its project on its second
// line, the folder its row on the page of projects stands for; any other
// entry names where it is.
TEST(AppDetail, AProjectsLeftoverNamesItsProjectAndAnyOtherEntryItsOwnPlace) {
  const char* saved = std::getenv("HOME");
  const std::string home_before = saved ? saved : "";
  setenv("HOME", "/home/dev", 1);
  App app;
  Item modules = sample_item("/home/dev/code/app/node_modules", 5000);
  modules.name = "app/node_modules";
  modules.shows_its_folder = true;
  const Item cache = sample_item("/home/dev/.npm/_cacache", 4000);
  EXPECT_EQ(app.item_location_line(modules), "~/code/app");
  EXPECT_EQ(app.item_location_line(cache), "~/.npm/_cacache");
  Item explained = cache;
  explained.set_extras().detail = "Permission denied";
  EXPECT_EQ(app.item_location_line(explained), "Permission denied") << "the listing's own word comes first";
  if (saved)
    setenv("HOME", home_before.c_str(), 1);
  else
    unsetenv("HOME");
}

// A subtitle whose end says how to get the folder back wraps to a second
// line rather than losing that end, and the list moves down to make room.
TEST(AppDetail, ALongSubtitleWrapsBeforeItIsCut) {
  App app;
  show(app, long_list_category(5));
  app.m_a11y_listening = true;
  for (const char* language : {"ja", "ru"}) {
    SCOPED_TRACE(language);
    // Wide enough for the header's buttons to stay beside the title.
    const Frame frame = render_frame(app, {1300, 720, language});
    const std::string subtitle = tr(app.m_cats.back().def.subtitle.c_str());
    // The painted lines below the title, from the header's top, in order.
    std::string shown;
    int lines = 0;
    for (const App::PaintedText& t : app.m_painted_texts)
      if (t.rect.y > 46 + 22 + 20 && t.rect.y < 46 + 22 + 60 && t.rect.x > 268 + 22 + 50 && t.rect.x < 700 &&
          subtitle.find(t.text) != std::string::npos) {
        shown += t.text;
        ++lines;
      }
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(shown, subtitle) << "whole, ending in the command that restores it";
    const App::HitTarget* first = frame.find(Act::ToggleItem, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->rect.y, LIST_TOP + 18);
  }
  const Frame english = render_frame(app, {1400, 720, "en"});
  EXPECT_FLOAT_EQ(english.find(Act::ToggleItem, 0)->rect.y, LIST_TOP) << "a subtitle that fits keeps one line";
}

TEST(AppDetail, HoverFollowsTheListWhenTheWheelScrollsIt) {
  App app;
  app.m_cats.push_back(long_list_category(50));
  app.m_selection = app.m_cats.back().def.id;
  render_frame(app);
  const float x = CARD_X + 300, y = static_cast<float>(app.m_focus.list.view.y + 2 * ITEM_H + 40);  // inside card 2
  app.on_motion(x, y);
  ASSERT_EQ(app.m_hover_act, Act::ToggleItem);
  ASSERT_EQ(app.m_hover_index, 2);

  for (int notch = 0; notch < 3; ++notch) app.on_scroll(x, y, 60);
  app.m_dirty = false;
  const Frame scrolled = render_frame(app);
  const App::HitTarget* under = nullptr;
  for (const App::HitTarget& t : scrolled.targets)
    if (t.rect.contains(x, y)) under = &t;
  ASSERT_NE(under, nullptr);
  EXPECT_EQ(under->index, 4) << "(2 x 104 + 40 + 180) / 104";
  EXPECT_EQ(app.m_hover_act, Act::ToggleItem);
  EXPECT_EQ(app.m_hover_index, 4);
  EXPECT_TRUE(app.m_dirty) << "a frame with the hover in its new place is asked for";

  // The pointer leaves: no frame brings a hover back.
  app.m_hover_act = Act::None;
  app.m_hover_index = 0;
  app.m_mouse_x = app.m_mouse_y = -1;
  render_frame(app);
  EXPECT_EQ(app.m_hover_act, Act::None);
}

}  // namespace

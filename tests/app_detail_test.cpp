#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app.h"

namespace {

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

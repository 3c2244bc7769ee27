// SPDX-License-Identifier: GPL-3.0-or-later
// Shortening texts to a width, with a stand-in measurer that gives every
// character the same advance and records what it was asked to measure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_fit.h"

namespace {

// Checks text_fit's truncation at the end and in the middle, and its character helpers, against a
// measurer that charges 10 per character, so a width of 60 holds six. The measurer also logs each
// string it is given, which lets two tests pin the order of the candidates as well as the result.
// Expected strings are built with E, the ellipsis.
const std::string E = "\u2026";

// 10 pixels per character; "…" counts as one character.
struct FixedAdvance {
  std::vector<std::string> asked;
  text_fit::Measure measure() {
    // The closure keeps a pointer to this object, so the FixedAdvance must outlive the Measure it
    // hands out.
    return [this](const std::string& s) {
      asked.push_back(s);
      return 10.0 * static_cast<double>(text_fit::char_count(s));
    };
  }
};

// A positive width too small for the ellipsis still yields the ellipsis; zero and negative widths
// yield an empty string.
TEST(TextFit, EndTruncationKeepsTheLongestPrefixThatFits) {
  struct Case {
    const char* label;
    std::string text;
    double width;
    std::string expected;
  } cases[] = {
      {"fits", "abcdef", 60, "abcdef"},
      {"one too many", "abcdefg", 60, "abcde" + E},
      {"room for the ellipsis only", "abcdef", 10, E},
      {"less than the ellipsis", "abcdef", 5, E},
      {"one character that does not fit", "a", 5, E},
      {"zero width", "abc", 0, ""},
      {"negative width", "abc", -3, ""},
      {"empty text", "", 50, ""},
      {"multi-byte characters are never split", "\u00e4\u00f6\u00fc\u00df\u00e9", 40, "\u00e4\u00f6\u00fc" + E},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FixedAdvance fake;
    EXPECT_EQ(text_fit::truncate_to_width(c.text, c.width, fake.measure()), c.expected);
  }
}

TEST(TextFit, EndTruncationTriesFromTheLongestCandidateDown) {
  FixedAdvance fake;
  // The candidates measure 50, 50, 40, 30 and 20, so the last is the first to fit in 25.
  EXPECT_EQ(text_fit::truncate_to_width("abcde", 25, fake.measure()), "a" + E);
  const std::vector<std::string> expected = {"abcde", "abcd" + E, "abc" + E, "ab" + E, "a" + E};
  EXPECT_EQ(fake.asked, expected);
}

TEST(TextFit, MiddleTruncationShrinksTheKeptPartOneCharacterPerTry) {
  // Ten characters: keep 5 (3 + 2), 4 (2 + 2), 3 (2 + 1), 2 (1 + 1), then
  // shorten at the end instead.
  FixedAdvance fake;
  EXPECT_EQ(text_fit::truncate_path_middle("0123456789", 25, fake.measure()), "0" + E);
  // Even the shortest middle form measures 30, over the limit of 25. The fallback starts afresh,
  // so the full text is measured a second time.
  const std::vector<std::string> expected = {
      "0123456789", "012" + E + "89", "01" + E + "89", "01" + E + "9", "0" + E + "9",
      // the fallback
      "0123456789", "012345678" + E, "01234567" + E, "0123456" + E, "012345" + E, "01234" + E, "0123" + E,
      "012" + E, "01" + E, "0" + E,
  };
  EXPECT_EQ(fake.asked, expected);
}

// The ellipsis takes one place and the rest is split with the head rounded up: width 100 holds ten
// characters, so nine are kept, five in front and four behind.
TEST(TextFit, MiddleTruncationKeepsBothEndsOfAPath) {
  struct Case {
    const char* label;
    std::string text;
    double width;
    std::string expected;
  } cases[] = {
      {"fits", "/a/b/c", 60, "/a/b/c"},
      {"head takes the odd character", "/home/u/.cache/pip", 60, "/ho" + E + "ip"},
      {"largest candidate first", "/home/u/.cache/pip", 100, "/home" + E + "/pip"},
      {"three characters go to the end truncation", "abc", 20, "a" + E},
      {"zero width", "/home", 0, ""},
      {"multi-byte", "\u00e4\u00f6\u00fc\u00df\u00e9\u00e8", 40, "\u00e4\u00f6" + E + "\u00e8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FixedAdvance fake;
    EXPECT_EQ(text_fit::truncate_path_middle(c.text, c.width, fake.measure()), c.expected);
  }
}

// The sample has five characters in eleven bytes, so counting or cutting by bytes would show.
// Asking for more characters than there are gives the whole string.
TEST(TextFit, CharacterHelpersCountAndCutOnBoundaries) {
  const std::string s = "a\u00e4\u20ac\U0001F600b";  // 1, 2, 3, 4 and 1 bytes
  EXPECT_EQ(text_fit::char_count(s), 5u);
  EXPECT_EQ(text_fit::first_chars(s, 3), "a\u00e4\u20ac");
  EXPECT_EQ(text_fit::last_chars(s, 2), "\U0001F600b");
  EXPECT_EQ(text_fit::first_chars(s, 9), s);
  EXPECT_EQ(text_fit::last_chars(s, 9), s);
  EXPECT_EQ(text_fit::last_chars(s, 0), "");
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later

#include "format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "i18n.h"
#include "temp_home.h"

namespace {

// French groups with U+202F NARROW NO-BREAK SPACE.
#define NB "\u202F"

// One row pairs a formatter with an input and the exact text expected in English, German, French
// and Portuguese. The function pointer lets one loop drive different formatters, and a null
// expectation skips that language.
struct NumberCase {
  const char* what;
  std::string (*format)(int64_t);
  int64_t value;
  const char* en;
  const char* de;
  const char* fr;
  const char* pt;  // Portuguese does not group
};

// The unit is picked before rounding: 1048575 is one byte short of a megabyte, so it stays in KB
// and 1023.999 rounds up to 1,024. PB takes whatever is larger, so 2^60 / 2^50 shows as 1,024 and
// INT64_MAX as 8,192. Negative sizes clamp to zero, while counts keep their sign, down to
// INT64_MIN, whose magnitude does not fit in int64_t.
const NumberCase kNumbers[] = {
    {"bytes", fmt::bytes, 0, "0 B", "0 B", "0 B", "0 B"},
    {"bytes", fmt::bytes, -5, "0 B", "0 B", "0 B", "0 B"},
    {"bytes", fmt::bytes, INT64_MIN, "0 B", "0 B", "0 B", "0 B"},
    {"bytes", fmt::bytes, 999, "999 B", "999 B", "999 B", "999 B"},
    {"bytes", fmt::bytes, 1023, "1,023 B", "1.023 B", "1" NB "023 B", "1023 B"},
    {"bytes", fmt::bytes, 1024, "1 KB", "1 KB", "1 KB", "1 KB"},
    {"bytes", fmt::bytes, 1792, "2 KB", "2 KB", "2 KB", "2 KB"},
    {"bytes", fmt::bytes, 1048575, "1,024 KB", "1.024 KB", "1" NB "024 KB", "1024 KB"},
    {"bytes", fmt::bytes, 1048576, "1.00 MB", "1,00 MB", "1,00 MB", "1,00 MB"},
    {"bytes", fmt::bytes, 1572864, "1.50 MB", "1,50 MB", "1,50 MB", "1,50 MB"},
    {"bytes_short", fmt::bytes_short, 1572864, "1.5 MB", "1,5 MB", "1,5 MB", "1,5 MB"},
    {"bytes", fmt::bytes, 5368709120, "5.00 GB", "5,00 GB", "5,00 GB", "5,00 GB"},
    {"bytes", fmt::bytes, int64_t{1} << 60, "1,024.00 PB", "1.024,00 PB", "1" NB "024,00 PB", "1024,00 PB"},
    {"bytes_short", fmt::bytes_short, int64_t{1} << 60, "1,024.0 PB", "1.024,0 PB", "1" NB "024,0 PB", "1024,0 PB"},
    {"bytes", fmt::bytes, INT64_MAX, "8,192.00 PB", "8.192,00 PB", "8" NB "192,00 PB", "8192,00 PB"},
    {"count", fmt::count, 0, "0", "0", "0", "0"},
    {"count", fmt::count, 123, "123", "123", "123", "123"},
    {"count", fmt::count, 1234, "1,234", "1.234", "1" NB "234", "1234"},
    {"count", fmt::count, 123456, "123,456", "123.456", "123" NB "456", "123456"},
    {"count", fmt::count, 1234567, "1,234,567", "1.234.567", "1" NB "234" NB "567", "1234567"},
    {"count", fmt::count, -1234, "-1,234", "-1.234", "-1" NB "234", "-1234"},
    {"count", fmt::count, -999, "-999", "-999", "-999", "-999"},
    {"count", fmt::count, INT64_MIN, "-9,223,372,036,854,775,808", "-9.223.372.036.854.775.808",
     "-9" NB "223" NB "372" NB "036" NB "854" NB "775" NB "808", "-9223372036854775808"},
    {"files", fmt::files, 0, "0 files", "0 Dateien", nullptr, nullptr},
    {"files", fmt::files, 1, "1 file", "1 Datei", nullptr, nullptr},
    {"files", fmt::files, 1234, "1,234 files", "1.234 Dateien", nullptr, nullptr},
};

TEST(Format, SizesAndCountsInFourLanguages) {
  I18n& i18n = I18n::instance();
  for (const NumberCase& c : kNumbers) {
    const char* expected[] = {c.en, c.de, c.fr, c.pt};
    const char* codes[] = {"en", "de", "fr", "pt"};
    for (int i = 0; i < 4; ++i) {
      if (!expected[i]) continue;  // translated words: checked where the translation is ours
      // The formatters receive just the value and take the language from the shared I18n instance,
      // so it has to be switched before each call.
      i18n.set_language(codes[i]);
      EXPECT_EQ(c.format(c.value), expected[i]) << c.what << "(" << c.value << ") in " << codes[i];
    }
  }
}

// Seconds differ from the sizes above: a point even in German, no grouping at 12345.1, and
// negative durations clamped to zero. The double nearest 0.05 lies slightly above it, hence 0.1.
TEST(Format, SecondsKeepThePointInEveryLanguage) {
  I18n& i18n = I18n::instance();
  i18n.set_language("en");
  EXPECT_EQ(fmt::seconds(12.345), "12.3 s");
  EXPECT_EQ(fmt::seconds(-3), "0.0 s");
  EXPECT_EQ(fmt::seconds(12345.06), "12345.1 s");
  i18n.set_language("de");
  EXPECT_EQ(fmt::seconds(0.05), "0.1 s");
}

TEST(Format, RelativeAroundEveryUnitBoundary) {
  // A fixed clock passed as second argument keeps the ages exact; with the real clock, boundaries
  // one second apart could flip between runs.
  const int64_t now = 1700000000;
  struct Case {
    int64_t age;
    const char* en;
  };
  // Rows come in pairs on either side of a switch. Values round to nearest, so 89 s is 1 min and
  // 90 s is 2 min. A unit gives way before it is full: 45 min becomes 1 h, 22 h a day, 6 days a
  // week, 28 days a month. A month is 2629800 s, a twelfth of 365.25 days, and 11 of them,
  // 28927800 s, become a year.
  const Case cases[] = {
      {-100000, "just now"},  // in the future
      {0, "just now"},
      {44, "just now"},
      {45, "1 min ago"},
      {89, "1 min ago"},
      {90, "2 min ago"},
      {2699, "45 min ago"},
      {2700, "1 h ago"},
      {79199, "22 h ago"},
      {79200, "1 d ago"},
      {518399, "6 d ago"},
      {518400, "1 w ago"},
      {2419199, "4 w ago"},
      {2419200, "1 mo ago"},
      {28927799, "11 mo ago"},
      {28927800, "1 y ago"},
      {315576000, "10 y ago"},
  };
  I18n& i18n = I18n::instance();
  i18n.set_language("en");
  for (const Case& c : cases) EXPECT_EQ(fmt::relative(now - c.age, now), c.en) << c.age;
  // Timestamp zero yields empty text, not an age of decades.
  EXPECT_EQ(fmt::relative(0, now), "");
  // The true difference, 2^64 - 1, overflows int64_t. The expected figure is INT64_MAX / 31557600,
  // so the age saturates instead of wrapping.
  EXPECT_EQ(fmt::relative(INT64_MIN, INT64_MAX), "292,271,023,045 y ago");
  // Here the subtraction would overflow downwards; wrapping would turn a future time into a huge
  // age.
  EXPECT_EQ(fmt::relative(INT64_MAX, -10), "just now");
  i18n.set_language("de");
  EXPECT_EQ(fmt::relative(now - 2700, now), "vor 1 Std.");
  EXPECT_EQ(fmt::relative(now - 10, now), "gerade eben");
  const int64_t real_now = time(nullptr);
  i18n.set_language("en");
  // Without a second argument the current time is used. 90 days are 2.96 months, far enough from a
  // rounding edge that a second passing between the two clock reads changes nothing.
  EXPECT_EQ(fmt::relative(real_now - 30 * 86400 * 3), "3 mo ago");
}

TEST(Format, DateFollowsTheLanguagePattern) {
  // Both calls must precede formatting: tzset makes the C library reread TZ. At 22:13 UTC, a zone
  // two or more hours ahead would already show the 15th.
  set_env("TZ", "UTC");
  tzset();
  const int64_t t = 1700000000;  // 2023-11-14 22:13:20 UTC
  struct Case {
    const char* code;
    const char* expected;
  };
  const Case cases[] = {{"en", "11/14/23"}, {"de", "14.11.23"}, {"zh_TW", "23/11/14"}, {"hu", "23-11-14"},
                        {"xx", "11/14/23"}};
  I18n& i18n = I18n::instance();
  for (const Case& c : cases) {
    i18n.set_language(c.code);
    EXPECT_EQ(fmt::date(t), c.expected) << c.code;
    EXPECT_EQ(fmt::date(0), "") << c.code;
  }
  // The year would be about 292 billion, too large for the int in struct tm, so the result is
  // empty, as it is for zero.
  EXPECT_EQ(fmt::date(INT64_MAX), "");
}

}  // namespace

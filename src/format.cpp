// SPDX-License-Identifier: GPL-3.0-or-later

#include "format.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "i18n.h"

namespace fmt {

namespace {

// Turns sizes, counts, durations and times into short display texts. Sizes and counts are first
// printed as plain digits, then localize_number splits them at the decimal point, groups the
// integer part and joins the pieces with the separators of the current language. Ages pick a row
// from a table of limits and go through the plural lookup of I18n, with the number already
// formatted as a string.
constexpr const char* UNITS[] = {"B", "KB", "MB", "GB", "TB", "PB"};
constexpr int LAST_UNIT = 5;

constexpr double MIN = 60;
constexpr double HOUR = 3600;
constexpr double DAY = 86400;
constexpr double WEEK = 604800;
constexpr double MONTH = 2629800;  // 30.4375 days
constexpr double YEAR = 31557600;  // 365.25 days

std::string group_digits(const char* sep, const std::string& digits) {
  if (!sep || !*sep || digits.size() <= 3) return digits;
  const size_t sep_len = std::strlen(sep);
  size_t lead = digits.size() % 3;
  // The first group has one to three digits: 1234567 has lead 1 and gives 1,234,567, while 123456
  // would start with a separator if lead stayed 0.
  if (lead == 0) lead = 3;
  std::string out;
  out.reserve(digits.size() + (digits.size() / 3) * sep_len);
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i >= lead && (i - lead) % 3 == 0) out.append(sep, sep_len);
    out.push_back(digits[i]);
  }
  return out;
}

// plain: a number without sign as printed in the "C" locale.
std::string localize_number(const std::string& plain) {
  const I18n::NumberFormat nf = I18n::instance().number_format();
  // Without a point, npos makes substr take the whole text as the integer part.
  const size_t point = plain.find_first_of(".,");
  const std::string integer = plain.substr(0, point);
  const std::string fraction = point == std::string::npos ? std::string() : plain.substr(point + 1);
  std::string out = group_digits(nf.group, integer);
  if (!fraction.empty()) out += nf.decimal;
  out += fraction;
  return out;
}

std::string bytes_with(int64_t value, int max_decimals) {
  double v = value < 0 ? 0.0 : static_cast<double>(value);
  int unit = 0;
  // Stops at PB, so larger values stay in that unit: 1572864 becomes 1.5 after two steps and
  // prints as 1.50 MB.
  while (v >= 1024 && unit < LAST_UNIT) {
    v *= 1.0 / 1024;
    ++unit;
  }
  const int decimals = unit <= 1 ? 0 : max_decimals;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
  return localize_number(buffer) + " " + UNITS[unit];
}

}  // namespace

std::string bytes(int64_t value) { return bytes_with(value, 2); }

std::string bytes_short(int64_t value) { return bytes_with(value, 1); }

std::string count(int64_t value) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
  // The sign is taken off the text, not the value, because the smallest int64_t has no positive
  // counterpart.
  if (buffer[0] == '-') return "-" + localize_number(buffer + 1);
  return localize_number(buffer);
}

std::string files(int64_t value) { return I18n::instance().trnf("%s file", "%s files", value, count(value).c_str()); }

std::string seconds(double value) {
  if (value < 0) value = 0;
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%'.1f", value);
  return std::string(buffer) + " " + tr("s");
}

std::string relative(int64_t unix_time) { return relative(unix_time, static_cast<int64_t>(std::time(nullptr))); }

std::string relative(int64_t unix_time, int64_t now) {
  if (unix_time == 0) return std::string();
  int64_t diff;
  // On overflow the difference is clamped by direction: a negative unix_time means a huge age,
  // otherwise the time lies far ahead and reads as just now.
  if (__builtin_sub_overflow(now, unix_time, &diff)) diff = unix_time < 0 ? INT64_MAX : INT64_MIN;
  if (diff <= 44) return tr("just now");
  struct Step {
    double below;
    double divisor;
    PluralKey key;
  };
  // English abbreviates the units and needs no plural; other languages do.
  static const Step kSteps[] = {
      {45 * MIN, MIN, trn_noop("%s min ago", "%s min ago")},
      {22 * HOUR, HOUR, trn_noop("%s h ago", "%s h ago")},
      {6 * DAY, DAY, trn_noop("%s d ago", "%s d ago")},
      {4 * WEEK, WEEK, trn_noop("%s w ago", "%s w ago")},
      {11 * MONTH, MONTH, trn_noop("%s mo ago", "%s mo ago")},
      {INFINITY, YEAR, trn_noop("%s y ago", "%s y ago")},
  };
  const double d = static_cast<double>(diff);
  for (const Step& step : kSteps) {
    // Each limit lies far enough into the next unit that rounding never gives 0: 45 minutes fail
    // the first row and become 0.75 h, shown as 1 h.
    if (d < step.below) {
      const int64_t number = std::llround(d / step.divisor);
      return I18n::instance().trnf(step.key.singular, step.key.plural, number, count(number).c_str());
    }
  }
  return std::string();
}

std::string date(int64_t unix_time) {
  if (unix_time == 0) return std::string();
  const time_t t = static_cast<time_t>(unix_time);
  struct tm local;
  if (!localtime_r(&t, &local)) return std::string();
  char buffer[64];
  const size_t n = std::strftime(buffer, sizeof buffer, I18n::instance().date_format(), &local);
  // strftime returns 0 when the text does not fit, and the buffer is then undefined.
  if (n == 0) return std::string();
  return std::string(buffer, n);
}

}  // namespace fmt

// SPDX-License-Identifier: GPL-3.0-or-later
// Short texts for sizes, counts, durations and dates as the screens show
// them (1.50 MB, 12,345, 3 d ago), with the decimal and group separators
// of the interface language. Numbers are printed in the "C" numeric locale
// and localised afterwards. Stateless; callable from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace fmt {

// Bytes in steps of 1024 up to PB: up to 2 decimals from MB on (1.50 MB);
// B and KB are whole. Negative sizes show as 0 B.
std::string bytes(int64_t value);
// The same with up to 1 decimal (1.5 MB).
std::string bytes_short(int64_t value);
// Grouped integer (1,234,567).
std::string count(int64_t value);
// "1 file", "3 files", with the plural form of the language.
std::string files(int64_t value);
// One-decimal seconds (12.3 s).
std::string seconds(double value);
// Age relative to now (5 min ago); empty for 0.
std::string relative(int64_t unix_time);
// Age relative to the given now; relative() passes time().
std::string relative(int64_t unix_time, int64_t now);
// Local calendar date in the language's pattern; empty for 0 or a failure.
std::string date(int64_t unix_time);

}  // namespace fmt

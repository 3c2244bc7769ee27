// SPDX-License-Identifier: GPL-3.0-or-later

#include "strutil.h"

namespace su {
namespace {

// Gives 0 for bytes that can't begin a sequence: continuation bytes 0x80-0xBF, then 0xC0 and 0xC1,
// which could only start an overlong form, and 0xF5 upwards, which would pass U+10FFFF.
size_t seq_len(unsigned char c) {
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Whether the byte after lead keeps the sequence to the shortest form of a
// code point that is no surrogate and not above U+10FFFF.
bool second_byte_fits(unsigned char lead, unsigned char second) {
  // Examples of what is turned away: E0 80 80 is overlong, ED A0 80 is the surrogate U+D800, and
  // F4 90 80 80 would be U+110000.
  switch (lead) {
    case 0xE0:
      return second >= 0xA0;
    case 0xED:
      return second <= 0x9F;
    case 0xF0:
      return second >= 0x90;
    case 0xF4:
      return second <= 0x8F;
    default:
      return true;
  }
}

// Length of the well-formed sequence starting at i, or 0 when it is not one.
size_t sequence_at(const std::string& s, size_t i) {
  const unsigned char lead = static_cast<unsigned char>(s[i]);
  const size_t len = seq_len(lead);
  // Callers keep i below s.size(), so the subtraction can't wrap. A sequence cut off by the end of
  // the string counts as malformed.
  if (len == 0 || s.size() - i < len) return 0;
  for (size_t k = 1; k < len; ++k)
    if (!is_continuation(static_cast<unsigned char>(s[i + k]))) return 0;
  if (len > 1 && !second_byte_fits(lead, static_cast<unsigned char>(s[i + 1]))) return 0;
  return len;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

size_t digit_run_end(const std::string& s, size_t i) {
  while (i < s.size() && is_digit(s[i])) ++i;
  return i;
}

// Start of the run [begin, end) without its leading zeros, keeping one digit.
size_t skip_leading_zeros(const std::string& s, size_t begin, size_t end) {
  while (begin + 1 < end && s[begin] == '0') ++begin;
  return begin;
}

// Whether the code point of a well-formed sequence is shown escaped: a
// control character, a line break Pango would honour, or a mark that turns
// the direction of the text after it.
bool hidden_or_reordering(const std::string& s, size_t i, size_t len) {
  const unsigned char lead = static_cast<unsigned char>(s[i]);
  if (len == 1) return lead < 0x20 || lead == 0x7f;
  const unsigned char second = static_cast<unsigned char>(s[i + 1]);
  // After a 0xC2 lead the second byte equals the code point, so C2 85 is U+0085.
  if (len == 2) return lead == 0xc2 && second < 0xa0;  // U+0080-U+009F
  if (len != 3 || lead != 0xe2) return false;
  const unsigned char third = static_cast<unsigned char>(s[i + 2]);
  if (second == 0x80) return third >= 0xa8 && third <= 0xae;  // U+2028-U+202E
  if (second == 0x81) return third >= 0xa6 && third <= 0xa9;  // U+2066-U+2069
  return false;
}

// Writes one byte as four characters: 0x1b becomes \x1b. The unsigned parameter keeps both table
// indexes within 0-15.
void append_byte_escape(std::string& out, unsigned char c) {
  static const char kHex[] = "0123456789abcdef";
  out += '\\';
  out += 'x';
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

}  // namespace

// Orders digit runs by their value and other bytes one by one, so "file9" comes before "file10".
// Names that differ only in leading zeros, such as "a07" and "a7", are equivalent: neither is less
// than the other.
bool natural_less(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (is_digit(a[i]) && is_digit(b[j])) {
      const size_t a_end = digit_run_end(a, i), b_end = digit_run_end(b, j);
      const size_t a_begin = skip_leading_zeros(a, i, a_end), b_begin = skip_leading_zeros(b, j, b_end);
      const size_t a_len = a_end - a_begin, b_len = b_end - b_begin;
      // With leading zeros gone, the longer run is the larger number. Digits are compared as text
      // and never converted, so a run of any length can't overflow.
      if (a_len != b_len) return a_len < b_len;
      const int order = a.compare(a_begin, a_len, b, b_begin, b_len);
      if (order != 0) return order < 0;
      i = a_end;
      j = b_end;
      continue;
    }
    // As signed values, bytes from 0x80 up are negative and sort before ASCII. The casts keep that
    // order the same where plain char is unsigned.
    if (a[i] != b[j]) return static_cast<signed char>(a[i]) < static_cast<signed char>(b[j]);
    ++i;
    ++j;
  }
  // What remains is compared, not the total lengths, since runs with different zero padding leave
  // i and j apart: "a007" is less than "a7b".
  return a.size() - i < b.size() - j;
}

// Multi-byte UTF-8 characters pass through unchanged, as their bytes all lie above the ASCII
// range.
std::string lower_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

bool starts_with(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool ends_with(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string basename_of(const std::string& path) {
  if (path == "/") return "/";
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  // Only an empty path gets here with end at 0, and end - 1 below would wrap.
  if (end == 0) return std::string();
  size_t slash = path.rfind('/', end - 1);
  if (slash == std::string::npos) return path.substr(0, end);
  return path.substr(slash + 1, end - slash - 1);
}

// Trailing slashes are skipped, so "/a/b//" gives "/a". The result is empty for "/", an empty path
// and a relative name without a folder; reveal_in_file_manager gives up on that.
std::string parent_of(const std::string& path) {
  if (path.empty() || path == "/") return std::string();
  size_t end = path.size();
  for (;;) {
    if (end == 1) {
      end = 0;
      break;
    }
    --end;
    if (path[end] != '/') break;
  }
  // Here end is the index of the last character that is not a slash, not one past it as in
  // basename_of.
  size_t slash = path.rfind('/', end);
  if (slash == std::string::npos) return std::string();
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Compares text only, without resolving links or "..". A folder other than "/" must come without a
// trailing slash, because the slash is looked for right after it; that test keeps "/home/ab" out
// of "/home/a".
bool is_inside_path(const std::string& path, const std::string& folder) {
  if (folder.empty()) return false;
  if (folder == "/" || path == folder) return true;
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

std::string join_path(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (name.empty()) return dir;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// Expects a bare name, not a path. "a.tar.GZ" gives "gz", while ".bashrc" and "name." have no
// extension.
std::string extension_of(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return std::string();
  return lower_ascii(name.substr(dot + 1));
}

std::string truncate_utf8(const std::string& s, size_t max_bytes) {
  if (max_bytes >= s.size()) return s;
  // s[cut] is the first byte dropped; while it is a continuation byte, the cut would split a
  // character. "aé" holds three bytes, so a limit of 2 moves back to 1 and gives "a".
  size_t cut = max_bytes;
  while (cut > 0 && is_continuation(static_cast<unsigned char>(s[cut]))) --cut;
  return s.substr(0, cut);
}

bool is_valid_utf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    size_t len = sequence_at(s, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string sanitize_utf8(const std::string& s) {
  if (is_valid_utf8(s)) return s;
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t len = sequence_at(s, i);
    if (len == 0) {
      // U+FFFD stands in for a single bad byte, so a well-formed character right after it
      // survives. The output can grow to three times the input.
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s, i, len);
      i += len;
    }
  }
  return out;
}

std::string printable(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    const size_t len = sequence_at(name, i);
    // Doubling the backslash keeps a real newline, shown as \n, distinct from a name that contains
    // those two characters. This test must precede hidden_or_reordering, which would turn newline
    // and tab into hex escapes.
    if (c == '\\' || c == '\n' || c == '\t') {
      out += '\\';
      out += c == '\\' ? '\\' : c == '\n' ? 'n' : 't';
      ++i;
    } else if (len == 0) {
      append_byte_escape(out, c);
      ++i;
    } else if (hidden_or_reordering(name, i, len)) {
      // Each byte of the character is escaped, so U+202E appears as \xe2\x80\xae.
      for (size_t k = 0; k < len; ++k) append_byte_escape(out, static_cast<unsigned char>(name[i + k]));
      i += len;
    } else {
      out.append(name, i, len);
      i += len;
    }
  }
  return out;
}

}  // namespace su

// SPDX-License-Identifier: GPL-3.0-or-later

#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "strutil.h"

namespace {

struct PathCase {
  const char* path;
  const char* basename;
  const char* parent;
};

TEST(StrutilTest, BasenameAndParent) {
  // Trailing slashes are dropped before the path is split, so "/a/b/" gives the same as "/a/b".
  // Only one slash is taken off between parent and name: "a//b" has the parent "a/". The root has
  // neither a name nor a parent, and a bare name has an empty parent.
  const PathCase cases[] = {
      {"/a/b", "b", "/a"},       {"/a/b/", "b", "/a"},  {"a", "a", ""},
      {"a/", "a", ""},           {"", "", ""},          {"//", "", "/"},
      {"/", "/", ""},            {"/a", "a", "/"},      {"a/b", "b", "a"},
      {"a//b", "b", "a/"},       {"/usr/lib///", "lib", "/usr"},
      {"/home/u/x y\nz", "x y\nz", "/home/u"},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(su::basename_of(c.path), c.basename) << "basename_of(" << c.path << ")";
    EXPECT_EQ(su::parent_of(c.path), c.parent) << "parent_of(" << c.path << ")";
  }
}

TEST(StrutilTest, PrefixAndSuffix) {
  EXPECT_TRUE(su::starts_with("/home/u", "/home/u"));
  // A prefix longer than the text never matches, even if it differs only by a slash at the end.
  EXPECT_FALSE(su::starts_with("/home/u", "/home/u/"));
  EXPECT_TRUE(su::starts_with("", ""));
  EXPECT_TRUE(su::starts_with("abc", ""));
  EXPECT_FALSE(su::starts_with("/Home/u", "/home"));
  EXPECT_TRUE(su::ends_with("archive.tar.gz", ".gz"));
  // The suffix is longer than the text, so the comparison must not reach back before its start.
  EXPECT_FALSE(su::ends_with("gz", ".gz"));
  EXPECT_TRUE(su::ends_with("x", ""));
}

// A slash is added only when both parts have text and the first does not end in one. A slash at
// the start of the second part is not noticed, hence "a//b".
TEST(StrutilTest, JoinPath) {
  EXPECT_EQ(su::join_path("", "b"), "b");
  EXPECT_EQ(su::join_path("a", ""), "a");
  EXPECT_EQ(su::join_path("a/", "b"), "a/b");
  EXPECT_EQ(su::join_path("a", "b"), "a/b");
  EXPECT_EQ(su::join_path("a", "/b"), "a//b");
}

TEST(StrutilTest, ExtensionAndCase) {
  // A dot at the very start marks a hidden file and not an extension.
  EXPECT_EQ(su::extension_of(".gitignore"), "");
  EXPECT_EQ(su::extension_of("a.B"), "b");
  EXPECT_EQ(su::extension_of("Archive.TAR.GZ"), "gz");
  EXPECT_EQ(su::extension_of("file."), "");
  EXPECT_EQ(su::extension_of("Makefile"), "");
  // Only A to Z change. The bytes of Ä and É pass through untouched, so the text stays valid
  // UTF-8.
  EXPECT_EQ(su::lower_ascii("ÄBC-xyz\xC3\x89"), "Äbc-xyz\xC3\x89");
}

struct Utf8Case {
  std::string input;
  bool valid;
  std::string sanitized;
};

// Each byte that is not part of a valid sequence becomes one U+FFFD of its own, so a bad
// three-byte sequence gives three. Valid bytes next to it survive: in C3 28 the first is replaced
// and 28 stays.
TEST(StrutilTest, Utf8ValidityAndSanitising) {
  const std::string fffd = "\xEF\xBF\xBD";
  const Utf8Case cases[] = {
      {"", true, ""},
      {"plain", true, "plain"},
      {"caf\xC3\xA9", true, "caf\xC3\xA9"},
      {"\xC0\x80", false, fffd + fffd},                   // an overlong NUL
      {"\xC0\xAF", false, fffd + fffd},                   // an overlong "/"
      {"\xE0\x80\xAF", false, fffd + fffd + fffd},       // the same, three bytes long
      {"\xED\xA0\x80", false, fffd + fffd + fffd},       // an encoded surrogate
      {"\xF4\x90\x80\x80", false, fffd + fffd + fffd + fffd},  // above U+10FFFF
      {"\xF5\x80\x80\x80", false, fffd + fffd + fffd + fffd},
      {"\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"},    // U+10FFFF itself
      {"\xED\x9F\xBF", true, "\xED\x9F\xBF"},             // U+D7FF, just below the surrogates
      {"\xE0\xA0\x80", true, "\xE0\xA0\x80"},             // U+0800, the first three-byte form
      {"\x80", false, fffd},
      {"\xE2\x82", false, fffd + fffd},
      {"\xC3\x28", false, fffd + "\x28"},
      {"\xF8\x88\x80\x80\x80", false, fffd + fffd + fffd + fffd + fffd},
      {"a\xFFz\xC3\xA9", false, "a" + fffd + "z\xC3\xA9"},
  };
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(su::is_valid_utf8(c.input), c.valid) << testing::PrintToString(c.input);
    EXPECT_EQ(su::sanitize_utf8(c.input), c.sanitized) << testing::PrintToString(c.input);
    // Cleaned text must itself pass the check, whatever the input was.
    EXPECT_TRUE(su::is_valid_utf8(su::sanitize_utf8(c.input)));
    // What is sanitised is handed to Pango, which takes only what GLib accepts.
    EXPECT_EQ(g_utf8_validate(c.input.data(), static_cast<gssize>(c.input.size()), nullptr) != 0, c.valid)
        << testing::PrintToString(c.input);
  }
}

// Names as the file system may hold them, and the one form every text shown,
// spoken or printed takes of them.
TEST(StrutilTest, PrintableEscapesWhatWouldBreakALineReorderTextOrStopABus) {
  // With the bad byte added at its end, this gives 3999 + 4 = 4003 characters of output, so a long
  // name is neither cut nor left unescaped at the end.
  const std::string long_name = std::string(3999, 'a');
  // Newline and tab get their short forms, and other unwanted bytes become \x with two hex digits,
  // one escape per byte: U+2028 turns into three. A backslash is doubled, so a name that contains
  // the text \xe9 cannot be mistaken for an escaped byte.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"/home/ana/my app", "/home/ana/my app"},
      {"caf\xc3\xa9/\xe6\x97\xa5\xe6\x9c\xac/\xf0\x9f\x93\xa6", "caf\xc3\xa9/\xe6\x97\xa5\xe6\x9c\xac/\xf0\x9f\x93\xa6"},
      {"\xd9\x85\xd8\xb4\xd8\xb1\xd9\x88\xd8\xb9", "\xd9\x85\xd8\xb4\xd8\xb1\xd9\x88\xd8\xb9"},  // Arabic stays
      {"mark\xe2\x80\x8e", "mark\xe2\x80\x8e"},  // a left-to-right mark turns nothing after it
      {"caf\xe9-site", "caf\\xe9-site"},          // Latin-1 on a UTF-8 system
      {"a\nb\tc\rd", "a\\nb\\tc\\x0dd"},
      {"\x1b[2J", "\\x1b[2J"},
      {"bell\x07", "bell\\x07"},
      {"x\x7f", "x\\x7f"},
      {"bad\xff\xfe", "bad\\xff\\xfe"},
      {"cut\xe6\x97", "cut\\xe6\\x97"},
      {"c1\xc2\x9b", "c1\\xc2\\x9b"},
      {"nel\xc2\x85", "nel\\xc2\\x85"},
      {"overlong\xc0\xaf", "overlong\\xc0\\xaf"},
      {"surrogate\xed\xa0\x80", "surrogate\\xed\\xa0\\x80"},
      {"line\xe2\x80\xa8para\xe2\x80\xa9", "line\\xe2\\x80\\xa8para\\xe2\\x80\\xa9"},
      {"invoice\xe2\x80\xae" "fdp.exe", "invoice\\xe2\\x80\\xaefdp.exe"},  // a right-to-left override
      {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad", "\\xe2\\x80\\xaa\\xe2\\x80\\xab\\xe2\\x80\\xac\\xe2\\x80\\xad"},
      {"iso\xe2\x81\xa6\xe2\x81\xa9", "iso\\xe2\\x81\\xa6\\xe2\\x81\\xa9"},  // would close the isolate around a path
      {"back\\slash\\xe9", "back\\\\slash\\\\xe9"},  // an escape written by hand stays readable as one
      {long_name + "\xff", long_name + "\\xff"},
  };
  for (const auto& [raw, shown] : cases) {
    // Shows at most 40 bytes, or the long name would flood the message.
    SCOPED_TRACE(testing::PrintToString(raw.substr(0, 40)));
    const std::string out = su::printable(raw);
    EXPECT_EQ(out, shown);
    EXPECT_TRUE(g_utf8_validate(out.data(), static_cast<gssize>(out.size()), nullptr));
    // The bytes are read as unsigned because a plain char may be signed, and every byte from 0x80
    // up would then be negative and count as below 0x20.
    for (unsigned char c : out) EXPECT_FALSE(c < 0x20 || c == 0x7f) << static_cast<int>(c);
  }
}

TEST(StrutilTest, TruncateNeverSplitsASequence) {
  // The limit is in bytes. Two bytes would cut the é in half, so the whole letter goes and one
  // byte is left.
  EXPECT_EQ(su::truncate_utf8("a\xC3\xA9", 2), "a");
  EXPECT_EQ(su::truncate_utf8("a\xC3\xA9", 3), "a\xC3\xA9");
  EXPECT_EQ(su::truncate_utf8("a\xC3\xA9", 10), "a\xC3\xA9");
  EXPECT_EQ(su::truncate_utf8("abc", 0), "");
  EXPECT_EQ(su::truncate_utf8("\xE2\x82\xAC\xE2\x82\xAC", 4), "\xE2\x82\xAC");
  const std::string euros = "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC";
  // Tries every limit from 0 to 9 bytes, which covers each position inside and between the three
  // signs.
  for (size_t n = 0; n <= euros.size(); ++n) {
    std::string cut = su::truncate_utf8(euros, n);
    EXPECT_TRUE(su::is_valid_utf8(cut)) << n;
    // Each euro sign takes three bytes, so any other remainder means that one was cut. A limit of
    // 4 or 5 has to give 3 bytes.
    EXPECT_EQ(cut.size() % 3, 0u) << n;
    EXPECT_LE(cut.size(), n);
  }
}

}  // namespace

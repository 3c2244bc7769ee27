// SPDX-License-Identifier: GPL-3.0-or-later
// Byte-string helpers for paths and UTF-8 text. Pure functions: no locale,
// no state, safe on any thread. The separator is "/"; nothing is normalised.
#pragma once

#include <cstddef>
#include <string>

namespace su {

std::string lower_ascii(std::string s);
bool starts_with(const std::string& s, const std::string& prefix);
bool ends_with(const std::string& s, const std::string& suffix);

// Last component, trailing separators ignored: "/a/b/" -> "b", "/" -> "/".
std::string basename_of(const std::string& path);
// Everything before the last component: "/a/b" -> "/a", "/a" -> "/", "a" -> "".
std::string parent_of(const std::string& path);
std::string join_path(const std::string& dir, const std::string& name);
// Whether path is folder or lies below it, both written without doubled or
// trailing separators; everything lies below "/". "/usr2" is not below "/usr".
bool is_inside_path(const std::string& path, const std::string& folder);
// Lower-cased text after the last "."; empty for ".bashrc" and "file.".
std::string extension_of(const std::string& name);

// Natural order: digit runs compare by value (1.9 < 1.10), other bytes as
// signed chars; used to find the newest of several version folders.
bool natural_less(const std::string& a, const std::string& b);

// Longest prefix of at most max_bytes bytes that does not split a sequence.
std::string truncate_utf8(const std::string& s, size_t max_bytes);
// Well-formed UTF-8 as GLib and Pango take it: no overlong form, no encoded
// surrogate, nothing above U+10FFFF.
bool is_valid_utf8(const std::string& s);
// Replaces every byte that does not start a whole sequence with U+FFFD.
std::string sanitize_utf8(const std::string& s);

// A name from the file system as text for a person: valid UTF-8 on one line
// that no name can rearrange. Invalid bytes, control characters (C0, DEL,
// C1), the line and paragraph separators and the bidirectional embedding,
// override and isolate controls are written as \xNN, one escape per byte;
// newline, tab and the backslash itself as \n, \t and \\, so the form reads
// back unambiguously. Every name shown, spoken or copied takes this form.
std::string printable(const std::string& name);

}  // namespace su

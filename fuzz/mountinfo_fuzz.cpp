// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary text to the mount-table reader and its queries, checking
// the properties the deletion guard relies on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "mounts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  // Decoding only ever shortens: four bytes become one.
  if (mounts::unescape(text).size() > text.size()) __builtin_trap();

  const std::vector<mounts::Mount> table = mounts::parse_mountinfo(text);
  size_t lines = 1;
  for (char c : text) lines += c == '\n';
  if (table.size() > lines) __builtin_trap();

  for (const mounts::Mount& m : table) {
    // Every row holds its own point, so the row found is at least as specific.
    const mounts::Mount* found = mounts::lookup(table, m.point);
    if (!found || found->point.size() < m.point.size()) __builtin_trap();
    if (m.fs_type.empty()) __builtin_trap();
  }

  std::unordered_set<std::string> points;
  for (const mounts::Mount& m : mounts::scannable_roots(table))
    if (!points.insert(m.point).second) __builtin_trap();

  mounts::Mount row;
  if (mounts::parse_mountinfo_line(text, row) && text.find('\n') == std::string::npos && table.size() != 1)
    __builtin_trap();
  return 0;
}

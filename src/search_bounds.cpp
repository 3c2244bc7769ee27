// SPDX-License-Identifier: GPL-3.0-or-later

#include "search_bounds.h"

#include <sys/stat.h>

// Resolves the fenced paths to device and inode pairs up front, so that allows() only compares
// numbers and makes no system call.
SearchBounds::SearchBounds(const std::vector<std::string>& fenced, bool skip_hidden_top)
    : m_skip_hidden_top(skip_hidden_top) {
  for (const std::string& path : fenced) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) m_fenced.push_back({st.st_dev, st.st_ino});
  }
}

bool SearchBounds::allows(const char* name, int depth, dev_t dev, ino_t ino) const {
  if (depth == 0 && m_skip_hidden_top && name[0] == '.') return false;
  // Matches a fenced folder itself, not what lies below it: the caller must not descend after a
  // false.
  for (const Id& id : m_fenced)
    if (id.dev == dev && id.ino == ino) return false;
  return true;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces every walk of the scanner is made of: examining an entry
// without following links, opening a directory without touching its access
// time, reading a directory a kernel buffer at a time, the test hook, and the
// names the project search never enters. Shared by the one-walk-at-a-time
// functions of scanner.cpp and the worker pool of scan_pool.cpp; everything
// here is safe to use from any thread.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace dirwalk {

// The hook scanner::set_entry_probe installs (the same type as
// scanner::EntryProbe): called with each name a walk reads.
using EntryProbe = void (*)(const char* name);

inline bool cancelled(const std::atomic<bool>* c) { return c && c->load(std::memory_order_relaxed); }

inline std::atomic<EntryProbe>& probe_slot() {
  static std::atomic<EntryProbe> slot{nullptr};
  return slot;
}

inline void probe(const char* name) {
  if (EntryProbe p = probe_slot().load(std::memory_order_acquire)) p(name);
}

struct Stat {
  bool ok = false;
  bool is_dir = false;
  bool is_link = false;
  bool is_regular = false;
  time_t mtime = 0;
  time_t atime = 0;
  int64_t blocks = 0;
  dev_t dev = 0;
  ino_t ino = 0;
  nlink_t nlink = 0;
};

inline Stat to_stat(const struct stat& st) {
  Stat s;
  s.ok = true;
  s.is_dir = S_ISDIR(st.st_mode);
  s.is_link = S_ISLNK(st.st_mode);
  s.is_regular = S_ISREG(st.st_mode);
  s.mtime = st.st_mtime;
  s.atime = st.st_atime;
  s.blocks = st.st_blocks;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.nlink = st.st_nlink;
  return s;
}

inline Stat lstat_of(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? to_stat(st) : Stat{};
}

// The entry `name` inside the open directory `dir`, links not followed.
inline Stat stat_at(int dir, const char* name) {
  struct stat st;
  return ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? to_stat(st) : Stat{};
}

// Opens a directory for reading without touching its access time where the
// kernel allows that (O_NOATIME is granted only to the owner); -1 on failure
// with errno from the last attempt.
inline int open_dir(int at, const char* name, int extra_flags) {
  const int flags = O_RDONLY | O_CLOEXEC | O_DIRECTORY | extra_flags;
  const int fd = ::openat(at, name, flags | O_NOATIME);
  return fd >= 0 ? fd : ::openat(at, name, flags);
}

// Reads the entries of an open directory, a kernel buffer at a time, in the
// order the file system returns them; "." and ".." are left out.
class DirReader {
 public:
  struct Entry {
    const char* name;
    unsigned char type;  // DT_DIR, DT_REG, ... or DT_UNKNOWN
  };

  // A walk that keeps a reader open at every level of its depth gives each
  // a small buffer; one reader per thread reads with a larger one. Even
  // that stays modest: dozens of walks read at once during a scan, and a
  // bigger buffer saves a few system calls only in folders of hundreds of
  // entries.
  static constexpr size_t kSmallBuffer = 4 * 1024;
  DirReader() : DirReader(kBufferSize) {}
  explicit DirReader(size_t buffer_size) : m_size(buffer_size), m_buf(std::make_unique<char[]>(buffer_size)) {}

  void start(int fd) {
    m_fd = fd;
    m_pos = m_len = 0;
  }

  // Whether every entry of the last kernel buffer has been handed out: the
  // next call reads another, so a caller may stop here and go on later
  // with start() on the same descriptor without missing an entry.
  bool drained() const { return m_pos >= m_len; }

  // False at the end of the directory or when it can no longer be read.
  bool next(Entry& entry) {
    for (;;) {
      if (m_pos >= m_len) {
        const ssize_t n = ::getdents64(m_fd, m_buf.get(), m_size);
        if (n <= 0) return false;
        m_len = static_cast<size_t>(n);
        m_pos = 0;
      }
      const auto* d = reinterpret_cast<const struct dirent64*>(m_buf.get() + m_pos);
      m_pos += d->d_reclen;
      const char* n = d->d_name;
      if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
      entry = {n, d->d_type};
      return true;
    }
  }

 private:
  static constexpr size_t kBufferSize = 8 * 1024;
  size_t m_size;
  std::unique_ptr<char[]> m_buf;
  int m_fd = -1;
  size_t m_pos = 0;
  size_t m_len = 0;
};

inline bool contains(const std::vector<std::string>& names, const char* name) {
  for (const std::string& n : names)
    if (n == name) return true;
  return false;
}

// Never reported and never entered by the project search, at any depth.
// ".terraform" is not here: Terraform fetches its providers and modules again
// on `terraform init`, so the folder is a vendored dependency that the
// "vendored" category reports; being a claimed name it is never entered either.
inline bool always_skipped(const char* name) {
  static constexpr const char* kAlwaysSkip[] = {".git", ".svn", ".hg", ".cache", ".Trash"};
  for (const char* s : kAlwaysSkip)
    if (std::strcmp(s, name) == 0) return true;
  return false;
}

}  // namespace dirwalk

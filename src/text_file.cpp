// SPDX-License-Identifier: GPL-3.0-or-later

#include "text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace text_file {

namespace {

// Reads a small file whole into memory, or swaps a file's content by way of a temporary one beside
// it. Both paths work on raw descriptors, repeat a read or write that a signal interrupted, and
// report failure only as false. The caller's string changes only after a complete read, and the
// target path only at the final rename.
bool write_all(int fd, const std::string& content) {
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool read_small(const std::string& path, size_t max_bytes, std::string& content) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st;
  // Checked on the open descriptor, so the answer concerns the very file read below even if the
  // path is renamed meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<unsigned long long>(st.st_size) > max_bytes) {
    ::close(fd);
    return false;
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Counted again because the file may have grown since fstat.
    if (n < 0 || text.size() + static_cast<size_t>(n) > max_bytes) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  content = std::move(text);
  return true;
}

bool replace(const std::string& path, const std::string& content) {
  const std::string tmp_path = path + ".tmp";
  // O_EXCL after removing a stale leftover: never write through a link or
  // into a file that something else holds open.
  ::unlink(tmp_path.c_str());
  const int fd = ::open(tmp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  bool ok = write_all(fd, content) && ::fsync(fd) == 0;
  // close comes first in the expression, so the descriptor is released even when writing failed.
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(tmp_path.c_str(), path.c_str()) == 0) return true;
  ::remove(tmp_path.c_str());
  return false;
}

}  // namespace text_file

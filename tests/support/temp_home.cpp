// SPDX-License-Identifier: GPL-3.0-or-later

#include "temp_home.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <dirent.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <vector>

#include "catalog.h"

namespace {

const char* const kClearedVariables[] = {
    "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "SNAP",
    "SNAP_NAME",       "SNAP_REAL_HOME", "SNAP_VERSION",  "SNAP_REVISION",  "ANDROID_HOME",
    "ANDROID_SDK_ROOT", "HF_TOKEN_PATH", "OLLAMA_HOST",
};

// The tools' own variables would point the catalog at folders outside the
// temporary home.
void clear_tool_variables() {
  for (const char* name : catalog::tool_variables()) ::unsetenv(name);
  for (const char* name : catalog::tool_file_variables()) ::unsetenv(name);
}

// Creates every folder that ends at a slash: "/tmp/a/b" makes /tmp and /tmp/a but not b. The loop
// starts at 1 to pass over the root slash. Results are ignored because existing folders make mkdir
// fail.
void make_parents(const std::string& path) {
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i] != '/') continue;
    ::mkdir(path.substr(0, i).c_str(), 0755);
  }
}

// Removes everything below the folder open on `fd` and closes it. Walks one
// level at a time, holding one descriptor and the names on the way down, so
// that trees deeper than PATH_MAX or than the descriptor limit go too (the
// scan's tests build such trees). Folders a test made unreadable are opened
// up first. Another file system mounted inside is left alone, and so is a
// folder that could not be emptied, rather than tried again for ever. A
// mount (a bind mount of the same file system too) is told by its mount id.
void remove_contents(int fd) {
  struct statx top{};
  if (fd < 0 || ::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_MNT_ID, &top) != 0) return;
  std::vector<std::string> way_down;
  std::set<uint64_t> left_behind;
  const auto may_enter = [&](int at, const char* name, uint64_t& ino) {
    struct statx st{};
    if (::statx(at, name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO | STATX_MNT_ID, &st) != 0) return false;
    ino = st.stx_ino;
    return S_ISDIR(st.stx_mode) && st.stx_mnt_id == top.stx_mnt_id && !left_behind.count(st.stx_ino);
  };
  while (fd >= 0) {
    ::fchmod(fd, S_IRWXU);
    std::string subfolder;
    uint64_t subfolder_ino = 0;
    if (DIR* dir = ::fdopendir(::dup(fd))) {
      while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        uint64_t ino = 0;
        if (e->d_type != DT_DIR && e->d_type != DT_UNKNOWN) {
          ::unlinkat(fd, name.c_str(), 0);
        } else if (!may_enter(fd, name.c_str(), ino)) {
          if (e->d_type == DT_UNKNOWN) ::unlinkat(fd, name.c_str(), 0);
        } else if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0) {
          subfolder = name;
          subfolder_ino = ino;
          break;
        }
      }
      ::closedir(dir);
    }
    if (!subfolder.empty()) {
      ::fchmodat(fd, subfolder.c_str(), S_IRWXU, 0);
      const int below = ::openat(fd, subfolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (below >= 0) {
        way_down.push_back(subfolder);
        ::close(fd);
        fd = below;
      } else {
        left_behind.insert(subfolder_ino);
      }
      continue;
    }
    // This folder is as empty as it can be made: go back up and remove it.
    if (way_down.empty()) break;
    struct statx here{};
    ::statx(fd, "", AT_EMPTY_PATH, STATX_INO, &here);
    const int above = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = above;
    if (fd >= 0 && ::unlinkat(fd, way_down.back().c_str(), AT_REMOVEDIR) != 0) left_behind.insert(here.stx_ino);
    way_down.pop_back();
  }
  if (fd >= 0) ::close(fd);
}

}  // namespace

void set_env(const char* name, const char* value) {
  if (value)
    ::setenv(name, value, 1);
  else
    ::unsetenv(name);
}

void give_tree_to(const std::string& path, uid_t uid) {
  static uid_t owner;
  owner = uid;
  ::nftw(
      path.c_str(),
      [](const char* entry, const struct stat*, int, struct FTW*) {
        ::lchown(entry, owner, owner);
        return 0;
      },
      32, FTW_PHYS);
}

void remove_tree(const std::string& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    ::unlink(path.c_str());
    return;
  }
  remove_contents(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  ::rmdir(path.c_str());
}

TempHome::TempHome() {
  const char* tmp = std::getenv("TMPDIR");
  // mkdtemp replaces the X characters in place, so after the call this string holds the real path.
  // An empty TMPDIR is treated like an unset one.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brellvane-test-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  m_root = pattern;
  set_env("HOME", m_root.c_str());
  for (const char* name : kClearedVariables) set_env(name, nullptr);
  clear_tool_variables();
}

TempHome::~TempHome() { remove_tree(m_root); }

std::string TempHome::path(const std::string& rel) const { return rel.empty() ? m_root : m_root + "/" + rel; }

std::string TempHome::mkdir(const std::string& rel) const {
  std::string p = path(rel);
  // The added slash makes make_parents create the last component as well.
  make_parents(p + "/");
  return p;
}

std::string TempHome::write(const std::string& rel, const std::string& content) const {
  std::string p = path(rel);
  make_parents(p);
  FILE* f = std::fopen(p.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + p);
  std::fwrite(content.data(), 1, content.size(), f);
  std::fclose(f);
  return p;
}

std::string TempHome::symlink(const std::string& target, const std::string& rel) const {
  std::string p = path(rel);
  make_parents(p);
  // The target need not exist, so dangling links can be made; a name already taken at rel throws.
  if (::symlink(target.c_str(), p.c_str()) != 0) throw std::runtime_error("symlink failed: " + p);
  return p;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  // A folder that cannot be opened gives an empty list, just as an empty one does.
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  return names;
}

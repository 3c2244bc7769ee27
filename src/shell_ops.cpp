// SPDX-License-Identifier: GPL-3.0-or-later

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "deadline.h"
#include "deletion_guard.h"
#include "i18n.h"
#include "keep_list.h"
#include "paths.h"
#include "shell_ops.h"
#include "strutil.h"

namespace shell_ops {
namespace {

const char* const READ_ONLY = tr_noop("Read-only location");
const char* const NO_ACCESS = tr_noop("No access from inside this app");
const char* const NOT_REMOVED = tr_noop("The item could not be deleted");

// What one deletion shares with the thread that waits for it: its progress,
// and the space it gave back so far, which counts also when the deletion is
// abandoned halfway.
struct Progress {
  deadline::Pulse& pulse;
  std::atomic<int64_t>& freed;

  // Set when the walk met something the user keeps and left it, with every
  // folder above it.
  bool met_kept = false;

  void add_freed(int64_t bytes) { freed.fetch_add(bytes, std::memory_order_relaxed); }
  // After every step that returned: the deletion is moving. False once the
  // waiting side has given it up; the deletion then stops where it stands.
  bool step() {
    pulse.beat();
    return !pulse.given_up();
  }
};

// The mount a directory belongs to. The walk stays on the mount of the item's
// folder: a file system mounted below the item, or a folder bound there from
// elsewhere, is left alone and the item fails.
struct MountIdentity {
  dev_t dev = 0;
  uint64_t mnt_id = 0;
  bool has_mnt_id = false;
};

bool identity_of(int fd, MountIdentity& out) {
  struct statx stx;
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &stx) == 0) {
    out.dev = makedev(stx.stx_dev_major, stx.stx_dev_minor);
    out.has_mnt_id = (stx.stx_mask & STATX_MNT_ID) != 0;
    out.mnt_id = stx.stx_mnt_id;
    return true;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  out.dev = st.st_dev;
  out.has_mnt_id = false;
  return true;
}

bool same_mount(const MountIdentity& a, const MountIdentity& b) {
  if (a.dev != b.dev) return false;
  return !a.has_mnt_id || !b.has_mnt_id || a.mnt_id == b.mnt_id;
}

bool is_dot_or_dotdot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Unlinks a non-directory entry whose lstat is st, taken just before, and
// adds to freed what that gave back. A file's blocks come free with its last
// link only: one with another link outside the deletion (a package store
// linked into projects) frees nothing, and of several links removed in one
// clean the last one, seeing a link count of 1, counts the file once.
bool unlink_entry(int dir_fd, const char* name, const struct stat& st, Progress& progress) {
  if (keep_list::is_kept(st.st_dev, st.st_ino)) {
    progress.met_kept = true;
    return false;
  }
  if (::unlinkat(dir_fd, name, 0) != 0) return errno == ENOENT;
  if (st.st_nlink <= 1) progress.add_freed(static_cast<int64_t>(st.st_blocks) * 512);
  return true;
}

enum class Opened { Dir, Gone, Failed, Kept };

// One open directory of the walk, from the item down to the current level.
struct Level {
  DIR* dir = nullptr;
  std::string name;  // its entry in the level above, or in the item's folder
  int64_t blocks = 0;
  bool made_writable = false;
  mode_t mode = 0;  // the mode it had when opened
  bool failed = false;
};

// Opens the directory name of parent_fd for the walk. A link put in its place
// is never followed (O_NOFOLLOW), and a directory on another mount is refused.
// A directory of the user's own that the user may not change (the Go module
// cache makes every directory read-only) is made writable through the open
// descriptor, so that the very directory opened is the one changed; someone
// else's stays as it is and its entries stay with it.
Opened open_dir(int parent_fd, const char* name, const MountIdentity& mount, Level& out) {
  const int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Opened::Gone : Opened::Failed;
  MountIdentity identity;
  struct stat st;
  if (!identity_of(fd, identity) || !same_mount(identity, mount) || ::fstat(fd, &st) != 0) {
    ::close(fd);
    return Opened::Failed;
  }
  // Reached under another name than the one the guard judged: a parent
  // renamed since it was kept, or a bind mount.
  if (keep_list::is_kept(st.st_dev, st.st_ino)) {
    ::close(fd);
    return Opened::Kept;
  }
  constexpr mode_t kNeeded = S_IRUSR | S_IWUSR | S_IXUSR;
  out.mode = st.st_mode & 07777;
  out.made_writable =
      (out.mode & kNeeded) != kNeeded && st.st_uid == ::geteuid() && ::fchmod(fd, out.mode | kNeeded) == 0;
  out.blocks = st.st_blocks;
  out.dir = ::fdopendir(fd);
  if (out.dir) return Opened::Dir;
  if (out.made_writable) ::fchmod(fd, out.mode);
  ::close(fd);
  return Opened::Failed;
}

// Closes a finished level; a directory that stays keeps the mode it had.
void close_level(Level& level, bool stays) {
  if (stays && level.made_writable) ::fchmod(::dirfd(level.dir), level.mode);
  ::closedir(level.dir);
}

// Removes the entry name of parent_fd with everything below it. Every step is
// relative to the descriptor of the directory above, so an entry replaced by
// a link during the walk is removed as a link or fails, and never leads out of
// the tree. The walk is a loop over an explicit stack of open directories, one
// per level: depth costs descriptors, never the thread's stack. Entries that
// cannot be removed stay, and so does every directory above them. A walk
// given up stops at once, keeping what is left.
bool remove_recursive(int parent_fd, const std::string& name, Progress& progress) {
  struct stat st;
  if (::fstatat(parent_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return unlink_entry(parent_fd, name.c_str(), st, progress);

  MountIdentity mount;
  if (!identity_of(parent_fd, mount)) return false;
  std::vector<Level> stack(1);
  switch (open_dir(parent_fd, name.c_str(), mount, stack.back())) {
    case Opened::Gone:
      return true;
    case Opened::Kept:
      progress.met_kept = true;
      return false;
    case Opened::Failed:
      return false;
    case Opened::Dir:
      break;
  }
  stack.back().name = name;
  for (;;) {
    if (!progress.step()) {
      for (Level& level : stack) close_level(level, true);
      return false;
    }
    Level& level = stack.back();
    const int level_fd = ::dirfd(level.dir);
    errno = 0;
    if (const struct dirent* entry = ::readdir(level.dir)) {
      if (is_dot_or_dotdot(entry->d_name)) continue;
      struct stat entry_st;
      if (::fstatat(level_fd, entry->d_name, &entry_st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) level.failed = true;
        continue;
      }
      if (!S_ISDIR(entry_st.st_mode)) {
        if (!unlink_entry(level_fd, entry->d_name, entry_st, progress)) level.failed = true;
        continue;
      }
      Level child;
      switch (open_dir(level_fd, entry->d_name, mount, child)) {
        case Opened::Gone:
          break;
        case Opened::Kept:
          progress.met_kept = true;
          level.failed = true;
          break;
        case Opened::Failed:
          level.failed = true;
          break;
        case Opened::Dir:
          child.name = entry->d_name;
          stack.push_back(std::move(child));  // `level` is not used past this point
          break;
      }
      continue;
    }
    if (errno != 0) level.failed = true;

    Level done = std::move(stack.back());
    stack.pop_back();
    const int above_fd = stack.empty() ? parent_fd : ::dirfd(stack.back().dir);
    bool removed = false;
    if (!done.failed) {
      removed = ::unlinkat(above_fd, done.name.c_str(), AT_REMOVEDIR) == 0;
      if (removed) progress.add_freed(done.blocks * 512);
      removed = removed || errno == ENOENT;
    }
    close_level(done, !removed);
    if (stack.empty()) return removed;
    if (!removed) stack.back().failed = true;
  }
}

FolderIdentity identity(const struct stat& st) {
  return FolderIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// Opens the entry `name` of the folder dir_fd as a directory, never through a
// link: with openat2 refusing every link, magic ones included, where the
// kernel has it, else with O_NOFOLLOW.
int open_component(int dir_fd, const char* name, int flags) {
#ifdef SYS_openat2
  struct open_how how = {};
  how.flags = static_cast<uint64_t>(flags | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const long fd = ::syscall(SYS_openat2, dir_fd, name, &how, sizeof how);
  if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);
#endif
  return ::openat(dir_fd, name, flags | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Opens the folder at real_path, an absolute path without links as realpath()
// gives it, one component at a time and never following a link, for reading.
// With `expected` the folder met at each step must be the one recorded
// there; without it, the identities met are recorded into `met`. Had a link
// or another folder been put on the way since, the open fails instead of
// leading elsewhere: the folder opened is the one the path names.
int open_real_folder(const std::string& real_path, const std::vector<FolderIdentity>* expected,
                     std::vector<FolderIdentity>* met) {
  int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  size_t step = 0;
  auto matches = [&](int opened) {
    struct stat st;
    if (::fstat(opened, &st) != 0) return false;
    const FolderIdentity id = identity(st);
    if (met) met->push_back(id);
    const bool same = !expected || (step < expected->size() && (*expected)[step] == id);
    ++step;
    return same;
  };
  if (fd >= 0 && !matches(fd)) {
    ::close(fd);
    return -1;
  }
  size_t start = 1;
  while (fd >= 0 && start < real_path.size()) {
    size_t end = real_path.find('/', start);
    if (end == std::string::npos) end = real_path.size();
    const std::string component = real_path.substr(start, end - start);
    const int next = open_component(fd, component.c_str(), O_PATH);
    ::close(fd);
    fd = next;
    if (fd >= 0 && !matches(fd)) {
      ::close(fd);
      return -1;
    }
    start = end + 1;
  }
  if (fd < 0) return -1;
  if (expected && step != expected->size()) {
    ::close(fd);
    return -1;
  }
  // Read access for the walk, to the very folder just checked.
  const int readable = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ::close(fd);
  return readable;
}

bool is_gone(int folder_fd, const std::string& name) {
  struct stat st;
  return ::fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

// Everything decided before the disk is touched. Null when the path may go;
// then real_folder holds its folder as realpath gives it and name its entry
// there. Otherwise the key of the reason.
const char* judge(const std::string& path, std::string& real_folder, std::string& name) {
  if (const char* key = deletion_guard::reason_key(path)) return key;
  if (!is_writable_location(path)) return READ_ONLY;
  const std::string folder = su::parent_of(path);
  name = su::basename_of(path);
  if (folder.empty() || name.empty()) return NOT_REMOVED;
  // The folder may be reached through links. It is resolved, opened at its
  // real place, and the entry judged again there, so that a link swapped in
  // on the way after the first judgement cannot lead into a protected place.
  char resolved[PATH_MAX];
  if (!::realpath(to_scan_path(folder).c_str(), resolved)) return NO_ACCESS;
  real_folder = resolved;
  return deletion_guard::reason_key(su::join_path(to_display_path(real_folder), name));
}

// Null when the path is gone afterwards; otherwise the key of the reason.
// The path is judged again, for what may have changed since it was checked,
// and its folder reached through the folders that were checked. Each look at
// the disk may wait on a location that does not answer; one that returns
// after the deletion was given up ends it before anything more is touched.
const char* delete_one(const Checked& checked, Progress& progress) {
  if (checked.refusal) return checked.refusal;
  std::string real_folder, name;
  if (const char* key = judge(checked.path, real_folder, name)) return key;
  if (!progress.step()) return NO_ANSWER;
  const int folder_fd = open_real_folder(checked.real_folder, &checked.chain, nullptr);
  if (folder_fd < 0) return progress.step() ? CHANGED : NO_ANSWER;
  const char* failure = nullptr;
  struct stat st;
  const bool found = ::fstatat(folder_fd, checked.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (!progress.step())
    failure = NO_ANSWER;
  else if (found && (!checked.entry_found || !(identity(st) == checked.entry)))
    failure = CHANGED;
  else if (found && !(remove_recursive(folder_fd, checked.name, progress) && is_gone(folder_fd, checked.name)))
    failure = !progress.step() ? NO_ANSWER : progress.met_kept ? deletion_guard::KEPT_BY_YOU : NOT_REMOVED;
  ::close(folder_fd);
  return failure;
}

// The outcome of one deletion that ended, in time or not.
struct Ended {
  bool ended = false;
  const char* failure = nullptr;
};

}  // namespace

Checked check(const std::string& path) {
  Checked c;
  c.path = path;
  c.refusal = judge(path, c.real_folder, c.name);
  if (c.refusal) return c;
  const int folder_fd = open_real_folder(c.real_folder, nullptr, &c.chain);
  if (folder_fd < 0) {
    c.refusal = NO_ACCESS;
    return c;
  }
  struct stat st;
  c.entry_found = ::fstatat(folder_fd, c.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (c.entry_found) c.entry = identity(st);
  ::close(folder_fd);
  return c;
}

const char* refusal_key(const std::string& path) {
  std::string real_folder, name;
  return judge(path, real_folder, name);
}

namespace {

// Deletes each item under its own time limit; `check_first` says whether an
// item is still to be checked, on the deleting thread, just before.
DeleteResult delete_each(const std::vector<Checked>& items, bool check_first, double seconds_per_path,
                         const std::atomic<bool>* stop) {
  DeleteResult result;
  for (const Checked& item : items) {
    if (stop && stop->load()) break;
    // Shared with the deleting thread, which may outlive this call.
    auto freed = std::make_shared<std::atomic<int64_t>>(0);
    const Ended ended = deadline::run_while_moving<Ended>(
        seconds_per_path, Ended{},
        [item, check_first, freed](deadline::Pulse& pulse) {
          Progress progress{pulse, *freed};
          if (!check_first) return Ended{true, delete_one(item, progress)};
          const Checked now = check(item.path);
          if (!progress.step()) return Ended{true, NO_ANSWER};
          return Ended{true, delete_one(now, progress)};
        },
        stop);
    result.freed += freed->load();
    const char* failure = ended.ended ? ended.failure : NO_ANSWER;
    if (!failure) {
      result.deleted.push_back(item.path);
      continue;
    }
    std::string reason = tr(failure);
    ++result.failed_count;
    result.failed.push_back(item.path);
    if (result.error.empty()) result.error = reason;
    result.failed_reasons.push_back(std::move(reason));
  }
  return result;
}

}  // namespace

DeleteResult delete_permanently(const std::vector<std::string>& paths, double seconds_per_path,
                                const std::atomic<bool>* stop) {
  std::vector<Checked> items;
  items.reserve(paths.size());
  for (const std::string& path : paths) {
    Checked c;
    c.path = path;
    items.push_back(std::move(c));
  }
  return delete_each(items, true, seconds_per_path, stop);
}

DeleteResult delete_permanently(const std::vector<Checked>& checked, double seconds_per_path,
                                const std::atomic<bool>* stop) {
  return delete_each(checked, false, seconds_per_path, stop);
}

}  // namespace shell_ops

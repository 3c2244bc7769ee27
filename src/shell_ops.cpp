// SPDX-License-Identifier: GPL-3.0-or-later

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <pwd.h>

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

bool in_a_sandbox() { return running_in_snap() || running_in_flatpak(); }

// The name of the user with this id, or the id itself when the password
// database does not know it.
std::string user_name(uid_t uid) {
  struct passwd pw;
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
    return found->pw_name;
  return std::to_string(uid);
}

// The first thing that stopped a deletion, as the deleting thread met it.
struct Blocked {
  bool set = false;
  int error = 0;
  std::string path;  // what could not be removed or entered
  uid_t owner = 0;   // who owns what refused the change
  bool other_mount = false;
};

// What one deletion shares with the thread that waits for it: its progress,
// and the space it gave back so far, which counts also when the deletion is
// abandoned halfway. `blocked` lives on the deleting thread.
struct Progress {
  deadline::Pulse& pulse;
  std::atomic<int64_t>& freed;
  Blocked& blocked;

  // Set when the walk met something the user keeps and left it, with every
  // folder above it; kept_path is the first such thing.
  bool met_kept = false;
  std::string kept_path;

  void add_freed(int64_t bytes) { freed.fetch_add(bytes, std::memory_order_relaxed); }
  void block(int error, std::string path, uid_t owner, bool other_mount = false) {
    if (blocked.set) return;
    blocked = Blocked{true, error, std::move(path), owner, other_mount};
  }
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
  int error = 0;             // why it could not be opened
  bool other_mount = false;  // it lies on another mount than the item's folder
};

// Opens the directory name of parent_fd for the walk. A link put in its place
// is never followed (O_NOFOLLOW), and a directory on another mount is refused.
// A directory of the user's own that the user may not change (the Go module
// cache makes every directory read-only) is made writable through the open
// descriptor, so that the very directory opened is the one changed; someone
// else's stays as it is and its entries stay with it.
Opened open_dir(int parent_fd, const char* name, const MountIdentity& mount, Level& out) {
  const int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    out.error = errno;
    return errno == ENOENT ? Opened::Gone : Opened::Failed;
  }
  MountIdentity identity;
  struct stat st;
  if (!identity_of(fd, identity) || ::fstat(fd, &st) != 0) {
    out.error = errno;
    ::close(fd);
    return Opened::Failed;
  }
  if (!same_mount(identity, mount)) {
    out.other_mount = true;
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
  out.error = errno;
  if (out.made_writable) ::fchmod(fd, out.mode);
  ::close(fd);
  return Opened::Failed;
}

// Closes a finished level; a directory that stays keeps the mode it had.
void close_level(Level& level, bool stays) {
  if (stays && level.made_writable) ::fchmod(::dirfd(level.dir), level.mode);
  ::closedir(level.dir);
}

// The owner of what refused a change in the directory dir_fd: the
// directory itself, unless it is the user's own (then the entry's owner
// decides, as in a folder with the sticky bit).
uid_t refusing_owner(int dir_fd, const struct stat& entry) {
  struct stat dir;
  if (::fstat(dir_fd, &dir) != 0 || dir.st_uid == ::geteuid()) return entry.st_uid;
  return dir.st_uid;
}

// Where a refused change in dir_fd was stopped: the directory that may not
// be changed, or the entry when the directory is the user's own.
std::string refusing_path(int dir_fd, const std::string& dir_path, const std::string& entry_path) {
  struct stat dir;
  if (::fstat(dir_fd, &dir) != 0 || dir.st_uid == ::geteuid()) return entry_path;
  return dir_path;
}

// Notes why the entry at entry_path of the directory dir_fd (at dir_path)
// could not be unlinked or removed, errno being the failure's.
void note_refused_change(Progress& progress, int dir_fd, const std::string& dir_path, const std::string& entry_path,
                         const struct stat& entry) {
  const int error = errno;
  if (error == EACCES || error == EPERM)
    progress.block(error, refusing_path(dir_fd, dir_path, entry_path), refusing_owner(dir_fd, entry));
  else
    progress.block(error, entry_path, entry.st_uid);
}

void note_unopened(Progress& progress, const Level& level, const std::string& path, const struct stat& st) {
  progress.block(level.error, path, st.st_uid, level.other_mount);
}

// Removes the entry name of parent_fd, which lies at path, with everything
// below it. Every step is relative to the descriptor of the directory above,
// so an entry replaced by a link during the walk is removed as a link or
// fails, and never leads out of the tree. The walk is a loop over an
// explicit stack of open directories, one per level: depth costs
// descriptors, never the thread's stack. Entries that cannot be removed
// stay, and so does every directory above them; the first of them is noted
// in the progress with why. A walk given up stops at once, keeping what is
// left.
bool remove_recursive(int parent_fd, const std::string& name, const std::string& path, Progress& progress) {
  const std::string folder = su::parent_of(path);
  struct stat st;
  if (::fstatat(parent_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return true;
    progress.block(errno, path, ::geteuid());
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    if (unlink_entry(parent_fd, name.c_str(), st, progress)) return true;
    note_refused_change(progress, parent_fd, folder, path, st);
    return false;
  }

  MountIdentity mount;
  if (!identity_of(parent_fd, mount)) {
    progress.block(errno, folder, ::geteuid());
    return false;
  }
  std::vector<Level> stack(1);
  // The path of every open level, parallel to the stack.
  std::vector<std::string> level_paths{path};
  switch (open_dir(parent_fd, name.c_str(), mount, stack.back())) {
    case Opened::Gone:
      return true;
    case Opened::Kept:
      progress.met_kept = true;
      if (progress.kept_path.empty()) progress.kept_path = path;
      return false;
    case Opened::Failed:
      note_unopened(progress, stack.back(), path, st);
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
      const std::string entry_path = level_paths.back() + "/" + entry->d_name;
      struct stat entry_st;
      if (::fstatat(level_fd, entry->d_name, &entry_st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) {
          // Without the right to search the folder, the folder is what blocks.
          const int error = errno;
          struct stat dir{};
          ::fstat(level_fd, &dir);
          level.failed = true;
          if (error == EACCES)
            progress.block(error, level_paths.back(), dir.st_uid);
          else
            progress.block(error, entry_path, ::geteuid());
        }
        continue;
      }
      if (!S_ISDIR(entry_st.st_mode)) {
        if (!unlink_entry(level_fd, entry->d_name, entry_st, progress)) {
          level.failed = true;
          note_refused_change(progress, level_fd, level_paths.back(), entry_path, entry_st);
        }
        continue;
      }
      Level child;
      switch (open_dir(level_fd, entry->d_name, mount, child)) {
        case Opened::Gone:
          break;
        case Opened::Kept:
          progress.met_kept = true;
          if (progress.kept_path.empty()) progress.kept_path = entry_path;
          level.failed = true;
          break;
        case Opened::Failed:
          level.failed = true;
          note_unopened(progress, child, entry_path, entry_st);
          break;
        case Opened::Dir:
          child.name = entry->d_name;
          stack.push_back(std::move(child));  // `level` is not used past this point
          level_paths.push_back(entry_path);
          break;
      }
      continue;
    }
    if (errno != 0) {
      level.failed = true;
      progress.block(errno, level_paths.back(), ::geteuid());
    }

    Level done = std::move(stack.back());
    stack.pop_back();
    const std::string done_path = std::move(level_paths.back());
    level_paths.pop_back();
    const int above_fd = stack.empty() ? parent_fd : ::dirfd(stack.back().dir);
    bool removed = false;
    if (!done.failed) {
      removed = ::unlinkat(above_fd, done.name.c_str(), AT_REMOVEDIR) == 0;
      if (removed) progress.add_freed(done.blocks * 512);
      removed = removed || errno == ENOENT;
      if (!removed) {
        const int error = errno;
        struct stat done_st{};
        ::fstat(::dirfd(done.dir), &done_st);
        errno = error;
        note_refused_change(progress, above_fd, stack.empty() ? folder : level_paths.back(), done_path, done_st);
      }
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

// A failure from what the walk met first. Inside a sandbox a refusal on the
// user's own files, or a file system that is read-only, is the sandbox's
// doing; outside one it is the system's.
Failure failure_of(const Blocked& blocked, const std::string& item) {
  Failure f;
  if (!blocked.set) {
    f.cause = Cause::Other;
    return f;
  }
  if (blocked.path != item) f.blocking = blocked.path;
  const bool others = blocked.owner != ::geteuid();
  if (blocked.other_mount) {
    f.cause = Cause::OtherFileSystem;
  } else if (blocked.error == EACCES || blocked.error == EPERM) {
    f.cause = in_a_sandbox() && !others ? Cause::Sandbox : Cause::NoPermission;
    if (f.cause == Cause::NoPermission && others) f.owner = user_name(blocked.owner);
  } else if (blocked.error == EROFS) {
    f.cause = in_a_sandbox() ? Cause::Sandbox : Cause::ReadOnlyFileSystem;
  } else if (blocked.error == EBUSY || blocked.error == ETXTBSY) {
    f.cause = Cause::InUse;
  } else {
    f.cause = Cause::Other;
  }
  return f;
}

Failure refused(deletion_guard::Refusal refusal) {
  Failure f;
  if (refusal == deletion_guard::Refusal::None) return f;
  f.cause = refusal == deletion_guard::Refusal::ReadOnlyLocation ? Cause::Sandbox : Cause::Refused;
  f.refusal = refusal;
  return f;
}

// Everything decided before the disk is touched. Cause None when the path
// may go: then real_folder holds its folder as realpath gives it and name
// its entry there, or real_folder stays empty when that folder does not
// exist, so that nothing of the path can exist either. Otherwise why not.
Failure judge(const std::string& path, std::string& real_folder, std::string& name) {
  if (const deletion_guard::Refusal r = deletion_guard::refusal(path); r != deletion_guard::Refusal::None)
    return refused(r);
  if (!is_writable_location(path)) return refused(deletion_guard::Refusal::ReadOnlyLocation);
  const std::string folder = su::parent_of(path);
  name = su::basename_of(path);
  if (folder.empty() || name.empty()) return Failure{Cause::Other, {}, {}, {}};
  // The folder may be reached through links. It is resolved, opened at its
  // real place, and the entry judged again there, so that a link swapped in
  // on the way after the first judgement cannot lead into a protected place.
  char resolved[PATH_MAX];
  if (!::realpath(to_scan_path(folder).c_str(), resolved)) {
    const int error = errno;
    if ((error == ENOENT || error == ENOTDIR) && !in_a_sandbox()) return Failure{};
    Blocked blocked{true, error, folder, ::geteuid(), false};
    struct stat st;
    if (::stat(to_scan_path(folder).c_str(), &st) == 0) blocked.owner = st.st_uid;
    Failure f = failure_of(blocked, path);
    if (in_a_sandbox()) f.cause = Cause::Sandbox;
    return f;
  }
  real_folder = resolved;
  return refused(deletion_guard::refusal(su::join_path(to_display_path(real_folder), name)));
}

// Cause None when the path is gone afterwards; otherwise why not. The path
// is judged again, for what may have changed since it was checked, and its
// folder reached through the folders that were checked. Each look at the
// disk may wait on a location that does not answer; one that returns after
// the deletion was given up ends it before anything more is touched.
Failure delete_one(const Checked& checked, Progress& progress) {
  if (checked.failure.cause != Cause::None) return checked.failure;
  // Its folder did not exist: nothing of it can.
  if (checked.real_folder.empty()) return Failure{};
  std::string real_folder, name;
  if (Failure f = judge(checked.path, real_folder, name); f.cause != Cause::None) return f;
  if (!progress.step()) return Failure{Cause::NoAnswer, {}, {}, {}};
  const int folder_fd = open_real_folder(checked.real_folder, &checked.chain, nullptr);
  if (folder_fd < 0) return Failure{progress.step() ? Cause::Changed : Cause::NoAnswer, {}, {}, {}};
  Failure failure;
  struct stat st;
  const bool found = ::fstatat(folder_fd, checked.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (!progress.step()) {
    failure.cause = Cause::NoAnswer;
  } else if (found && (!checked.entry_found || !(identity(st) == checked.entry))) {
    failure.cause = Cause::Changed;
  } else if (found && !(remove_recursive(folder_fd, checked.name, checked.path, progress) &&
                        is_gone(folder_fd, checked.name))) {
    if (!progress.step()) {
      failure.cause = Cause::NoAnswer;
    } else if (progress.met_kept) {
      // What the user keeps stays, and so does every folder above it.
      failure = refused(deletion_guard::Refusal::KeptByYou);
      if (progress.kept_path != checked.path) failure.blocking = progress.kept_path;
    } else {
      failure = failure_of(progress.blocked, checked.path);
    }
  }
  ::close(folder_fd);
  return failure;
}

// The outcome of one deletion that ended, in time or not.
struct Ended {
  bool ended = false;
  Failure failure;
};

// The English key of a failure's text when it has one of its own.
const char* key_of(const Failure& f) {
  switch (f.cause) {
    case Cause::None:
      return nullptr;
    case Cause::Refused:
      return deletion_guard::refusal_text(f.refusal);
    case Cause::Sandbox:
      return f.refusal == deletion_guard::Refusal::ReadOnlyLocation ? READ_ONLY : NO_ACCESS;
    case Cause::NoPermission:
      return tr_noop("No permission");
    case Cause::ReadOnlyFileSystem:
      return tr_noop("Read-only file system");
    case Cause::NoAnswer:
      return NO_ANSWER;
    case Cause::OtherFileSystem:
      return tr_noop("Another file system is mounted inside");
    case Cause::InUse:
      return tr_noop("In use");
    case Cause::Changed:
      return CHANGED;
    case Cause::LeftToTool:
    case Cause::HeldBack:
    case Cause::Other:
      break;
  }
  return NOT_REMOVED;
}

}  // namespace

std::string describe(const Failure& failure) {
  if (failure.cause == Cause::NoPermission && !failure.owner.empty())
    return I18n::instance().trf("No permission: it belongs to %s", failure.owner.c_str());
  const char* key = key_of(failure);
  return key ? tr(key) : std::string();
}

Checked check(const std::string& path) {
  Checked c;
  c.path = path;
  c.failure = judge(path, c.real_folder, c.name);
  if (c.failure.cause != Cause::None || c.real_folder.empty()) return c;
  const int folder_fd = open_real_folder(c.real_folder, nullptr, &c.chain);
  if (folder_fd < 0) {
    const int error = errno;
    struct stat st;
    const bool seen = ::lstat(c.real_folder.c_str(), &st) == 0;
    // Nothing can lie below a folder that is gone, or below a file.
    if (error == ENOENT || (error == ENOTDIR && seen && S_ISREG(st.st_mode))) {
      c.real_folder.clear();
      return c;
    }
    c.failure = failure_of(Blocked{true, error, su::parent_of(path), seen ? st.st_uid : ::geteuid(), false}, path);
    if (in_a_sandbox()) c.failure.cause = Cause::Sandbox;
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
  return key_of(judge(path, real_folder, name));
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
          Blocked blocked;
          Progress progress{pulse, *freed, blocked, false, {}};
          if (!check_first) return Ended{true, delete_one(item, progress)};
          const Checked now = check(item.path);
          if (!progress.step()) return Ended{true, Failure{Cause::NoAnswer, {}, {}, {}}};
          return Ended{true, delete_one(now, progress)};
        },
        stop);
    result.freed += freed->load();
    Failure failure = ended.ended ? ended.failure : Failure{Cause::NoAnswer, {}, {}, {}};
    if (failure.cause == Cause::None) {
      result.deleted.push_back(item.path);
      continue;
    }
    std::string reason = describe(failure);
    ++result.failed_count;
    result.failed.push_back(item.path);
    if (result.error.empty()) result.error = reason;
    result.failed_reasons.push_back(std::move(reason));
    result.failures.push_back(std::move(failure));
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

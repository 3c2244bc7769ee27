// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a folder the project search found by its name really is the output
// of a build or dependency tool. A folder called "out" may hold photos, a
// "dist" or "vendor" may be committed to git: the name alone proves nothing.
// A verdict needs proof (a file the tool writes inside the folder, a valid
// CACHEDIR.TAG, or the tool's manifest beside it) and no veto (the folder is
// a repository, a submodule, holds files tracked by git, or holds a
// repository of its own whose work is not all on a remote). What cannot be
// told is held back, never taken as harmless.
//
// Git is read with libgit2, read-only: nothing a repository's configuration
// names is ever run, GIT_DIR-style variables are ignored, the user's and the
// system's git configuration is not read, and a repository owned by another
// user is not opened. Each repository's index is read once per RepoCache,
// when a verdict first needs it.
//
// judge and recheck may run on any thread; one RepoCache serves them all.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace provenance {

enum class State : int {
  Unchecked = 0,  // not found by name: the category's own safety stands
  Pending = 1,    // found by name, verdict not arrived yet
  Proven = 2,     // made by a tool, and nothing speaks against it
  Unproven = 3,   // no sign of the tool that would have made it
  Vetoed = 4,     // a repository, a submodule, or holds files tracked by git
  Unknown = 5,    // git could not be read, or the check ran out of time
};

struct Verdict {
  State state = State::Unchecked;
  // English key, translated when shown; describe() fills in its one %s
  // from `subject` (the tool or manifest that proves it) or from `count`.
  const char* reason = "";
  const char* subject = nullptr;
  int64_t count = 0;  // files tracked by git, for that veto
  // The nested repository a veto names, below the folder; shared, since
  // every entry carries a verdict and few name one.
  std::shared_ptr<const std::string> named{};
};

// Only unchecked and proven entries may be chosen as safe by a bulk command.
inline bool selectable_as_safe(const Verdict& v) { return v.state == State::Unchecked || v.state == State::Proven; }

// The line shown under an entry, translated; empty for unchecked entries.
std::string describe(const Verdict& v);

struct Repo;

// The repositories one scan has read, with the repository each folder lies
// in. Thread-safe; a repository is opened and its index read on first need.
class RepoCache {
 public:
  RepoCache();
  ~RepoCache();
  RepoCache(const RepoCache&) = delete;
  RepoCache& operator=(const RepoCache&) = delete;

  // The repository whose work tree holds the folder `dir` (a scan path
  // without a trailing "/"), or null when it lies in none.
  std::shared_ptr<Repo> enclosing(const std::string& dir);

  // When the repository holding `dir` was last worked in: the newer of its
  // HEAD commit's time and its index file's modification time (the last
  // `git add`, checkout or commit). Read once per repository.
  struct LastWork {
    bool in_repository = false;  // false: `dir` lies in no repository
    bool readable = false;       // false: it does, but git could not be read
    time_t newest = 0;           // 0 for a repository without commits or index
  };
  LastWork last_work(const std::string& dir);

  // Whether the repository whose work tree root is `root` has work not
  // committed: changed, staged or untracked files (ignored ones do not
  // count). Unknown when `root` is no repository's root or git cannot be
  // read. Read afresh on every call.
  enum class Changes { None, Some, Unknown };
  Changes uncommitted(const std::string& root);

 private:
  std::mutex m_mutex;
  // Every folder asked about or passed on the way up, with the repository
  // it lies in (null for none); a work tree's root is one of them.
  std::unordered_map<std::string, std::shared_ptr<Repo>> m_root_of;
};

using Clock = std::chrono::steady_clock;

// The verdict on the folder at `path` (a display path), found by the project
// search under the name `name`. Stops early with Pending when `cancel` is
// raised and with Unknown once `until` has passed.
Verdict judge(const std::string& path, const std::string& name, RepoCache& repos,
              const std::atomic<bool>* cancel, Clock::time_point until);

// What a check that ran out of time gives.
Verdict timed_out();

// Meson keeps its state in meson-private/coredata.dat inside every build
// folder, whatever its name. Whether the open folder `folder_fd`, holding
// that state, also holds the project's sources: a meson.build of its own,
// or, as meson-info.json records it, the source folder Meson was set up
// from (`meson setup ..` run in it). Such a folder is no build output.
inline constexpr const char* MESON_STATE = "meson-private/coredata.dat";
bool holds_meson_sources(int folder_fd);

// The vetoes alone, with the index read afresh: run just before the folder
// is deleted, since the repository may have changed since the scan. Proven
// when no veto holds, Unknown when git cannot be read.
Verdict recheck(const std::string& path);

}  // namespace provenance

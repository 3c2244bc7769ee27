// SPDX-License-Identifier: GPL-3.0-or-later
// When a project was last worked on, for the folders the project search
// finds inside it: a node_modules that npm rewrote this morning says nothing
// about a project last edited two years ago. The answer is the newest of the
// enclosing repository's last commit and staging (RepoCache::last_work) and
// of the modification times of the project's own files, found by a short
// walk that never enters the folders tools write: the ones the project search
// looks for (dependencies, build output) and every hidden folder (.git, .venv,
// .idea, ...). Modification times only: a copy or a restore from backup gives
// every file a new change time, not a new modification time.
//
// What cannot be told is not guessed: an unreadable project folder or
// repository, and a walk cut short by its time limit or its size limit, give
// no answer, and the entry keeps only its own age.
//
// Threads: one ProjectActivity serves every worker of a scan; each project
// folder is examined once, by the first worker that asks, and the others
// that ask meanwhile wait for that answer.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "provenance.h"

namespace activity {

using Clock = std::chrono::steady_clock;

// Levels of folders below the project folder whose files are read.
constexpr int MAX_DEPTH = 4;
// Directory entries one project's walk may examine; a bigger one is left
// without an answer rather than answered from a part of it.
constexpr int64_t MAX_ENTRIES = 50000;

// The newest modification time among the regular files in `dir` (a scan
// path) and its folders down to MAX_DEPTH, outside the folders tools write;
// 0 when there is none. nullopt when `dir` cannot be read, the walk meets
// the limits above, `until` passes or `cancel` is raised.
std::optional<time_t> newest_own_change(const std::string& dir, const std::atomic<bool>* cancel,
                                        Clock::time_point until);

class ProjectActivity {
 public:
  explicit ProjectActivity(std::shared_ptr<provenance::RepoCache> repos);
  ProjectActivity(const ProjectActivity&) = delete;
  ProjectActivity& operator=(const ProjectActivity&) = delete;

  // When the project in the folder `dir` (a scan path, no trailing "/") was
  // last worked on; 0 when that cannot be told.
  time_t of(const std::string& dir, const std::atomic<bool>* cancel, Clock::time_point until);
  // The answer of() gave for `dir`, without looking again; nullopt when no
  // one has asked about it (or the answer is still being worked out).
  std::optional<time_t> known(const std::string& dir);

 private:
  // A scan asks about thousands of project folders: a slot is a state, and
  // the workers waiting for an answer share one condition.
  struct Slot {
    enum class State : unsigned char { Unasked, Working, Done };
    State state = State::Unasked;
    time_t when = 0;
  };
  // The answer for `dir`; nullopt when `cancel` was raised.
  std::optional<time_t> work_out(const std::string& dir, const std::atomic<bool>* cancel, Clock::time_point until);

  std::shared_ptr<provenance::RepoCache> m_repos;
  std::mutex m_mutex;
  std::condition_variable m_answered;  // a slot stopped being Working
  // Guarded by m_mutex; a slot stays where it is, so a worker keeps hold of
  // its own while the map grows.
  std::unordered_map<std::string, Slot> m_slots;
};

}  // namespace activity

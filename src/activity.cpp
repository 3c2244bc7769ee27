// SPDX-License-Identifier: GPL-3.0-or-later

#include "activity.h"

#include <algorithm>
#include <vector>

#include "catalog.h"
#include "dir_walk.h"

namespace activity {

namespace {

// How many entries pass between two looks at the clock.
constexpr int64_t kClockEvery = 64;

struct Walk {
  const std::atomic<bool>* cancel;
  Clock::time_point until;
  const std::vector<std::string>& claimed;
  int64_t entries = 0;
  time_t newest = 0;
  bool cut = false;  // a limit was met: the answer is not known
  // A folder is read to its end before any of its folders is entered, so
  // one reader serves every level: dozens of these walks run at once
  // during a scan, and a buffer per level added up.
  dirwalk::DirReader reader;

  bool over() {
    if (cut) return true;
    if (++entries > MAX_ENTRIES || dirwalk::cancelled(cancel) || (entries % kClockEvery == 0 && Clock::now() >= until))
      cut = true;
    return cut;
  }
};

// A folder a tool writes, or one a person keeps out of sight: neither says
// when the project itself was last edited.
bool tool_folder(int parent_fd, const char* name, const Walk& walk) {
  return name[0] == '.' || catalog::project_folder_matches(walk.claimed, parent_fd, name);
}

// Reads the open folder `fd` (taken over) at `depth` below the project.
void read_folder(int fd, int depth, Walk& walk) {
  walk.reader.start(fd);
  std::vector<std::string> folders;
  dirwalk::DirReader::Entry d;
  while (walk.reader.next(d)) {
    if (walk.over()) break;
    dirwalk::probe(d.name);
    if (d.type == DT_DIR) {
      if (depth < MAX_DEPTH && !tool_folder(fd, d.name, walk)) folders.emplace_back(d.name);
      continue;
    }
    if (d.type != DT_REG && d.type != DT_UNKNOWN) continue;
    const dirwalk::Stat s = dirwalk::stat_at(fd, d.name);
    if (!s.ok || s.is_link) continue;
    if (s.is_dir) {
      if (depth < MAX_DEPTH && !tool_folder(fd, d.name, walk)) folders.emplace_back(d.name);
      continue;
    }
    if (s.is_regular) walk.newest = std::max(walk.newest, s.mtime);
  }
  for (const std::string& name : folders) {
    if (walk.cut) break;
    const int child = dirwalk::open_dir(fd, name.c_str(), O_NOFOLLOW);
    // A folder that vanished or cannot be read holds nothing known: its files
    // may be the newest of all.
    if (child < 0) {
      walk.cut = true;
      break;
    }
    read_folder(child, depth + 1, walk);
  }
  ::close(fd);
}

}  // namespace

std::optional<time_t> newest_own_change(const std::string& dir, const std::atomic<bool>* cancel,
                                        Clock::time_point until) {
  if (dirwalk::cancelled(cancel) || Clock::now() >= until) return std::nullopt;
  const int fd = dirwalk::open_dir(AT_FDCWD, dir.c_str(), O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  Walk walk{cancel, until, catalog::recursive_claimed(), 0, 0, false, {}};
  read_folder(fd, 0, walk);
  if (walk.cut || Clock::now() >= until) return std::nullopt;
  return walk.newest;
}

ProjectActivity::ProjectActivity(std::shared_ptr<provenance::RepoCache> repos) : m_repos(std::move(repos)) {}

std::optional<time_t> ProjectActivity::work_out(const std::string& dir, const std::atomic<bool>* cancel,
                                                Clock::time_point until) {
  time_t when = 0;
  const provenance::RepoCache::LastWork git = m_repos->last_work(dir);
  if (!git.in_repository || git.readable) {
    if (const std::optional<time_t> files = newest_own_change(dir, cancel, until))
      when = std::max(*files, git.newest);
  }
  // A cancelled scan learnt nothing about the project; the next one asks again.
  if (dirwalk::cancelled(cancel)) return std::nullopt;
  return when;
}

time_t ProjectActivity::of(const std::string& dir, const std::atomic<bool>* cancel, Clock::time_point until) {
  std::unique_lock<std::mutex> lock(m_mutex);
  Slot& slot = m_slots.try_emplace(dir).first->second;
  m_answered.wait(lock, [&slot] { return slot.state != Slot::State::Working; });
  if (slot.state == Slot::State::Done) return slot.when;
  slot.state = Slot::State::Working;
  lock.unlock();
  const std::optional<time_t> answer = work_out(dir, cancel, until);
  lock.lock();
  slot.state = answer ? Slot::State::Done : Slot::State::Unasked;
  slot.when = answer.value_or(0);
  lock.unlock();
  m_answered.notify_all();
  return answer.value_or(0);
}

std::optional<time_t> ProjectActivity::known(const std::string& dir) {
  // Not waiting for a walk that is still going: it may never end.
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_slots.find(dir);
  if (it == m_slots.end() || it->second.state != Slot::State::Done) return std::nullopt;
  return it->second.when;
}

}  // namespace activity

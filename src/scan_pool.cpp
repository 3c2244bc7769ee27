// SPDX-License-Identifier: GPL-3.0-or-later

#include "scan_pool.h"

#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "dir_walk.h"
#include "link_set.h"
#include "paths.h"
#include "search_bounds.h"
#include "strutil.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using dirwalk::DirReader;
using dirwalk::open_dir;
using dirwalk::Stat;
using dirwalk::stat_at;

// Twice as many workers as processors, at least 4 and at most 32: a disk
// answers many requests at once much sooner than one after another, so the
// extra workers keep it busy while others wait for it, and on a warm cache
// they cost nothing measurable.
constexpr int kWorkersPerProcessor = 2;
constexpr int kMinDefaultWorkers = 4;
constexpr int kMaxDefaultWorkers = 32;
// A worker that has spent this long on one directory is presumed stuck (a
// dead network mount) and another one is started in its place.
constexpr double kStallSeconds = 1.0;
// Workers in all, the stuck ones included.
constexpr int kMaxThreads = 256;
// Subdirectories a read of a measured directory meets before it may stop
// at the end of a kernel buffer and leave the rest for later.
constexpr size_t kSubdirsBeforePause = 64;
// A worker's kernel buffer for reading folders, about a hundred names: what
// one read of a wide folder hands on is at most one buffer's worth, and
// most folders fit in one anyway. Twice as much saved no time and cost
// every worker 4 KiB more.
constexpr size_t kWorkerBuffer = 4 * 1024;
// Memory arenas of the C library for the whole process. glibc gives every
// thread an arena of its own and keeps in each what was freed there, so
// with dozens of workers the peak grew with their number rather than with
// what they hold (6 MiB more at 500,000 folders); small blocks still come
// from each thread's own cache, without taking an arena's lock.
constexpr int kMallocArenas = 2;
// How often a scan gives back what its workers freed, while it runs.
constexpr auto kTrimInterval = 50ms;
// How long an idle worker waits before it looks for work again.
constexpr auto kIdleWait = 5ms;
// How long a worker short of descriptors waits before trying again.
constexpr auto kDescriptorRetry = 1ms;

double seconds_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Set as the library is loaded, while the process has one thread: an arena
// that a thread made before would stay, and the workers would spread over
// it too.
[[maybe_unused]] const bool g_arenas_shared = [] {
#if defined(__GLIBC__)
  ::mallopt(M_ARENA_MAX, kMallocArenas);
#endif
  return true;
}();

// Returns to the system the pages that blocks freed by the workers leave
// unused inside the C library's arenas, which never shrink by themselves
// but from their top: the folders, names and links a scan walks through
// come and go, while what it hands out stays.
void give_back_freed_memory() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

int64_t now_ticks() { return Clock::now().time_since_epoch().count(); }

Clock::time_point from_ticks(int64_t t) { return Clock::time_point(Clock::duration(t)); }

}  // namespace

namespace scanner {

namespace {

// A directory descriptor shared by the tasks that open the subdirectories
// below it; closed when the last of them lets go.
class Fd {
 public:
  Fd(int fd, std::atomic<int>& count) : m_fd(fd), m_count(count) { m_count.fetch_add(1); }
  ~Fd() {
    ::close(m_fd);
    m_count.fetch_sub(1);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return m_fd; }

 private:
  int m_fd;
  std::atomic<int>& m_count;
};

// A directory that has been opened, kept while it is still being read or
// its subdirectories wait to be opened. Each holds its parent, so the chain
// of names leads back to the root of the walk.
struct DirNode {
  std::shared_ptr<DirNode> parent;
  std::string name;  // inside the parent; the scan path for a root
  std::string path;  // scan path, kept by the project search only
  dev_t dev = 0;
  ino_t ino = 0;
  std::mutex m;
  std::shared_ptr<Fd> fd;  // guarded by m; kept while subdirectories wait to be opened
  // Subdirectories not yet opened, and one more while the rest of the
  // directory waits to be read.
  std::atomic<int> unopened{0};
};

// The subdirectories one read of a measured directory met, waiting to be
// opened: a few bytes each, names packed in one string, so that a folder of
// thousands of folders costs little while it waits.
struct Subdirs {
  struct Sub {
    dev_t dev;
    ino_t ino;
    size_t name;  // offset into `names`
  };
  std::shared_ptr<DirNode> parent;
  std::vector<Sub> subs;
  std::string names;  // each followed by a NUL byte
  const char* name(uint32_t i) const { return names.data() + subs[i].name; }
};

// The files with several links an entry's walk has counted, made when the
// walk meets the first of them and freed when the walk ends: most entries
// never meet one, and none needs it once walked. The walk's directory tasks
// share it; the one that makes it first wins, the others use that one.
class WalkLinks {
 public:
  WalkLinks() = default;
  WalkLinks(const WalkLinks&) = delete;
  WalkLinks& operator=(const WalkLinks&) = delete;
  ~WalkLinks() { delete m_links.load(std::memory_order_relaxed); }

  // Whether a file of two or more links is met for the first time in this walk.
  bool first_time(dev_t dev, ino_t ino, nlink_t nlink) {
    Links* links = m_links.load(std::memory_order_acquire);
    if (!links) {
      auto made = std::make_unique<Links>();
      if (m_links.compare_exchange_strong(links, made.get(), std::memory_order_acq_rel, std::memory_order_acquire))
        links = made.release();
    }
    std::lock_guard<std::mutex> lock(links->m);
    return links->set.first_time(dev, ino, nlink);
  }

  // Called by the walk's last directory task, when no other one can use it.
  void forget() { delete m_links.exchange(nullptr, std::memory_order_acq_rel); }

 private:
  struct Links {
    std::mutex m;
    LinkSet set;  // guarded by m
  };
  std::atomic<Links*> m_links{nullptr};
};

// The working record of a listed entry, made when a worker first takes up
// one of its tasks and freed when the last one ends: a category of
// thousands of entries costs only their results while they wait, and what
// is settled goes straight to those results.
struct Entry {
  size_t category = 0;
  uint32_t index = 0;           // in the category's results
  std::string path;             // display path, as listed
  std::string scan_path_apart;  // the scan path where it is not `path` (a sandbox's view of the host)
  bool judged = false;        // found by name: a Judge task gives its verdict
  provenance::Verdict verdict;  // written by its Judge task
  bool dated = false;          // found by name: an Activity task dates its project
  time_t activity = 0;         // written by its Activity task
  std::atomic<int64_t> bytes{0};
  std::atomic<time_t> newest{0};
  std::atomic<time_t> newest_atime{0};  // of its regular files
  bool atime_kept = false;              // set by the Measure task before any Dir task exists
  std::atomic<int64_t> pending{1};    // tasks not yet done: measurement, directories, verdict, activity
  std::atomic<int64_t> walking{1};    // directory tasks of the measurement not yet done
  std::atomic<bool> verdict_ready{false};   // `verdict` is written
  std::atomic<bool> activity_ready{false};  // `activity` is written
  std::atomic<int64_t> started{0};    // clock ticks when a worker took it up; 0 before
  std::atomic<bool> stop{false};      // settled or cancelled: its walks end
  WalkLinks links;                    // freed when the walk ends
  bool done = false;  // settled, its results written; guarded by State::m

  const std::string& scan_path() const { return scan_path_apart.empty() ? path : scan_path_apart; }
};

// The working records of a category's entries, one slot each. A record is
// made by the first task of its entry a worker takes, perhaps by two at
// once (the first to store it wins), and freed, with State::m held, by the
// entry's last task; the pool frees those whose last tasks were dropped.
class EntryRecords {
 public:
  EntryRecords() = default;
  EntryRecords(EntryRecords&& other) noexcept
      : m_slots(std::move(other.m_slots)), m_size(std::exchange(other.m_size, 0)) {}
  EntryRecords& operator=(EntryRecords&&) = delete;
  ~EntryRecords() {
    for (size_t i = 0; i < m_size; ++i) delete m_slots[i].load(std::memory_order_relaxed);
  }

  // Made once, when the category's entries are known.
  void make_slots(size_t n) {
    m_slots = std::make_unique<std::atomic<Entry*>[]>(n);
    m_size = n;
  }
  size_t size() const { return m_size; }
  Entry* get(size_t i) const { return m_slots[i].load(std::memory_order_acquire); }
  // The record in slot i: `made`, or the one another worker stored first.
  Entry* install(size_t i, std::unique_ptr<Entry> made) {
    Entry* seen = nullptr;
    if (m_slots[i].compare_exchange_strong(seen, made.get(), std::memory_order_acq_rel, std::memory_order_acquire))
      return made.release();
    return seen;
  }
  void forget(size_t i) { delete m_slots[i].exchange(nullptr, std::memory_order_acq_rel); }

 private:
  std::unique_ptr<std::atomic<Entry*>[]> m_slots;
  size_t m_size = 0;
};

// Entries, Dir: a range of work taken one item at a time, by its owner from
// the front and split in halves by idle workers, so that a category of
// thousands of entries or a folder of thousands of folders waits as one task.
enum class TaskKind : uint8_t { List, Entries, Measure, Dir, Read, Judge, Activity, ProjectRoot, Project };

struct Task {
  TaskKind kind = TaskKind::List;
  uint32_t index = 0;       // category (List, Entries) or walk (ProjectRoot, Project)
  uint32_t first = 0;       // Entries, Dir: the range still to do
  uint32_t end = 0;
  Entry* entry = nullptr;   // Measure, Dir, Read, Judge, Activity
  std::shared_ptr<DirNode> dir;  // Read: the folder to read on; Project: the folder holding `name`
  std::shared_ptr<Subdirs> subdirs;  // Dir: the folders to open
  std::string name;         // Project: the entry to examine
  int depth = 0;            // Project: depth of `dir` below the projects folder
  uint64_t active = 0;      // Project: the walk's categories still searching here, one bit each
  // Project: `name` is a folder the search never walks (.cache), opened only
  // to look at its entries (`peek`), which are never entered.
  bool skipped = false;
  bool peek = false;

  bool is_range() const { return kind == TaskKind::Entries || kind == TaskKind::Dir; }
  uint32_t left() const { return end - first; }
};

// One walk of a projects folder for every category that searches it.
struct ProjectWalk {
  std::string root;                    // scan path
  std::vector<size_t> categories;      // bit i of a task's `active` is categories[i]
  std::vector<std::vector<std::string>> names;
  std::vector<int> max_depth;
  std::vector<std::string> fenced;
  bool skip_hidden_top = false;
  bool finds_links = false;  // a category looks for links (Bazel's, Nix's)
  SearchBounds bounds;  // set by the task that reads the root, before any other runs
  // Guarded by State::m.
  int64_t pending = 0;
  bool finished = false;
  std::optional<Clock::time_point> started;  // when a worker took up its root
};

struct Category {
  CategoryDef def;
  int walk = -1;  // the project walk that lists it
  // Guarded by State::m.
  bool listed = false;
  bool complete = false;
  bool taken = false;
  size_t unsettled = 0;
  // One per listed entry, in listing order, made before its Entries task
  // exists: the listing's info, which only ScanPool::take changes, and what
  // the entry was settled with, written when it is.
  std::vector<EntryResult> results;
  EntryRecords records;          // of the entries under way
  bool judged = false;           // its entries get a verdict
  bool dated = false;            // and their project's date
  uint32_t tasks_per_entry = 1;  // the measurement, then the verdict and the date when asked for
  std::vector<ScannedInfo> matches;  // found so far by the project walk
};

struct Slot {
  std::atomic<int64_t> busy_since{0};  // clock ticks; 0 while between tasks
  std::atomic<bool> stalled{false};
  // The worker's own tasks, taken by it last in first out and by idle
  // workers oldest first. Lock after State::m, never before.
  std::mutex stack_m;
  std::deque<Task> stack;
  // Guarded by State::m.
  int listing = -1;        // category whose listing runs here
  int walk = -1;           // project walk one of whose folders is examined here
  bool abandoned = false;  // that folder took too long; its result is dropped
  bool exited = false;
};

}  // namespace

struct ScanPool::State {
  std::shared_ptr<const std::atomic<bool>> cancel;
  ScanOptions options;
  int target = 1;
  int fd_budget = 4;
  std::vector<std::string> skip_top;
  std::vector<std::string> claimed;
  std::atomic<int> open_fds{0};  // before everything that can hold an Fd
  std::atomic<int> idle{0};
  std::atomic<bool> over{false};  // every category complete, or the pool closed

  std::mutex m;
  std::condition_variable work_cv;
  std::condition_variable done_cv;
  std::deque<Task> shared;  // guarded by m
  std::vector<Category> categories;
  std::vector<ProjectWalk> walks;
  std::deque<Slot> slots;                       // guarded by m
  std::vector<size_t> completed;                // guarded by m, not yet handed out
  size_t remaining = 0;                         // guarded by m
  int active = 0;                               // workers not presumed stuck; guarded by m
  int threads = 0;                              // live workers; guarded by m

  bool cancelled() const { return cancel->load(std::memory_order_relaxed); }
  bool ending() const { return over.load(std::memory_order_relaxed) || cancelled(); }
};

namespace {

using State = ScanPool::State;

// What one worker keeps between tasks.
struct Worker {
  std::shared_ptr<State> st;
  Slot* slot;
  DirReader reader;
  // The subdirectories met by the current read, before they are copied to
  // a Subdirs of their exact size.
  std::vector<Subdirs::Sub> subs;
  std::string names;
  std::vector<Task> made;  // tasks made by the current one
};

// Puts the tasks made by the current task on the worker's own stack.
void push_made(Worker& w) {
  if (w.made.empty()) return;
  {
    std::lock_guard<std::mutex> lock(w.slot->stack_m);
    for (Task& t : w.made) w.slot->stack.push_back(std::move(t));
  }
  w.made.clear();
  if (w.st->idle.load(std::memory_order_relaxed) > 0) w.st->work_cv.notify_one();
}

// Moves every task of a slot to the shared queue. Called with State::m held.
void hand_over(State& st, Slot& slot) {
  std::lock_guard<std::mutex> lock(slot.stack_m);
  if (slot.stack.empty()) return;
  for (Task& t : slot.stack) st.shared.push_back(std::move(t));
  slot.stack.clear();
  st.work_cv.notify_all();
}

void complete_category(State& st, size_t c) {
  Category& cat = st.categories[c];
  if (cat.complete) return;
  cat.complete = true;
  st.completed.push_back(c);
  st.done_cv.notify_all();
  if (--st.remaining == 0) {
    st.over.store(true);
    st.work_cv.notify_all();
  }
}

void settle_entry(State& st, Entry& e, Measure size, provenance::Verdict verdict, time_t activity) {
  if (e.done) return;
  e.done = true;
  e.stop.store(true);
  Category& cat = st.categories[e.category];
  EntryResult& r = cat.results[e.index];
  r.measured = true;
  r.size = size;
  r.verdict = std::move(verdict);
  r.activity = activity;
  if (st.options.settled) st.options.settled->fetch_add(1);
  if (--cat.unsettled == 0 && cat.listed) complete_category(st, e.category);
}

// Makes the entries of a category whose listing has ended; returns the task
// that measures them. Called with m held.
std::vector<Task> list_category(State& st, size_t c, std::vector<ScannedInfo> infos) {
  Category& cat = st.categories[c];
  std::vector<Task> tasks;
  if (cat.listed) return tasks;
  cat.listed = true;
  // What a tool's link points to is the tool's: nothing to judge or date.
  const bool judged = cat.def.listing == Recursive && st.options.repos && !cat.def.finds_links;
  const bool dated = cat.def.listing == Recursive && st.options.activity && !cat.def.finds_links;
  cat.judged = judged;
  cat.dated = dated;
  cat.tasks_per_entry = 1 + (judged ? 1 : 0) + (dated ? 1 : 0);
  cat.results.reserve(infos.size());
  for (ScannedInfo& info : infos) {
    EntryResult& r = cat.results.emplace_back();
    r.info = std::move(info);
    if (judged) r.verdict.state = provenance::State::Pending;
  }
  cat.records.make_slots(cat.results.size());
  cat.unsettled = cat.results.size();
  if (cat.unsettled == 0) {
    complete_category(st, c);
    return tasks;
  }
  Task t;
  t.kind = TaskKind::Entries;
  t.index = static_cast<uint32_t>(c);
  t.end = static_cast<uint32_t>(cat.results.size() * cat.tasks_per_entry);
  tasks.push_back(std::move(t));
  return tasks;
}

void publish(State& st, std::vector<Task>& tasks) {
  for (Task& t : tasks) st.shared.push_back(std::move(t));
  tasks.clear();
  st.work_cv.notify_all();
}

// Ends a project walk: each of its categories is listed with what it found,
// or with nothing when the walk ran out of time. Called with m held.
void finish_walk(State& st, size_t w, bool in_time) {
  ProjectWalk& walk = st.walks[w];
  if (walk.finished) return;
  walk.finished = true;
  for (size_t c : walk.categories) {
    std::vector<ScannedInfo> found = std::move(st.categories[c].matches);
    if (!in_time) found.clear();
    // Workers meet the matches in no fixed order; by path the order no
    // longer depends on which worker came first.
    std::sort(found.begin(), found.end(), [](const ScannedInfo& a, const ScannedInfo& b) { return a.path < b.path; });
    std::vector<Task> tasks = list_category(st, c, std::move(found));
    publish(st, tasks);
  }
}

void raise_newest(std::atomic<time_t>& newest, time_t t) {
  time_t seen = newest.load(std::memory_order_relaxed);
  while (t > seen && !newest.compare_exchange_weak(seen, t, std::memory_order_relaxed)) {
  }
}

// What the entry's walk counted, once it has ended.
Measure measure_of(const Entry& e) {
  return Measure{e.bytes.load(), e.newest.load(), e.atime_kept ? e.newest_atime.load() : 0};
}

// An entry over its time limit. A measurement that has ended keeps its size
// even when the verdict or the project's date has not arrived: those are
// the ones that ran out of time. Called with m held.
void settle_timed_out(State& st, Entry& e) {
  const bool walked = e.walking.load(std::memory_order_acquire) == 0;
  const Measure size = walked ? measure_of(e) : Measure{};
  provenance::Verdict verdict = provenance::timed_out();
  if (walked && e.judged && e.verdict_ready.load(std::memory_order_acquire))
    verdict = e.verdict;
  else if (walked && !e.judged)
    verdict = provenance::Verdict{};
  const time_t activity = e.activity_ready.load(std::memory_order_acquire) ? e.activity : 0;
  settle_entry(st, e, size, std::move(verdict), activity);
}

// Opens a subdirectory. A process out of descriptors gets them back as the
// other workers finish their folders, so the folder is tried again rather
// than skipped, for as long as its walk is wanted.
int open_waiting(int at, const char* name, int flags, const std::atomic<bool>& stop, const State& st) {
  for (;;) {
    const int fd = open_dir(at, name, flags);
    if (fd >= 0 || (errno != EMFILE && errno != ENFILE)) return fd;
    if (stop.load(std::memory_order_relaxed) || st.ending()) return -1;
    std::this_thread::sleep_for(kDescriptorRetry);
  }
}

// An open descriptor of `node`: the one it keeps, or one reopened below its
// nearest ancestor that keeps one, every step checked against the device
// and inode met when the folder was read. Null when the folder is out of
// reach (gone, moved, or replaced).
std::shared_ptr<Fd> descriptor(DirNode& node, State& st, const std::atomic<bool>& stop) {
  {
    std::lock_guard<std::mutex> lock(node.m);
    if (node.fd) return node.fd;
  }
  std::shared_ptr<Fd> parent;
  int at = AT_FDCWD;
  int flags = 0;  // a root is opened as it was the first time, through a link
  if (node.parent) {
    parent = descriptor(*node.parent, st, stop);
    if (!parent) return nullptr;
    at = parent->get();
    flags = O_NOFOLLOW;
  }
  const int fd = open_waiting(at, node.name.c_str(), flags, stop, st);
  if (fd < 0) return nullptr;
  struct stat s;
  if (::fstat(fd, &s) != 0 || s.st_dev != node.dev || s.st_ino != node.ino) {
    ::close(fd);
    return nullptr;
  }
  return std::make_shared<Fd>(fd, st.open_fds);
}

// One subdirectory of `node` has been opened, or given up: once all have,
// the folder's descriptor is no longer needed.
void release_claim(DirNode& node) {
  if (node.unopened.fetch_sub(1) == 1) {
    std::lock_guard<std::mutex> lock(node.m);
    node.fd.reset();
  }
}

// Keeps `fd` open for the subdirectories to come while the descriptor budget
// allows; otherwise they reopen it when they need it.
void keep_or_close(State& st, DirNode& node, int fd) {
  if (st.open_fds.load(std::memory_order_relaxed) < st.fd_budget) {
    std::lock_guard<std::mutex> lock(node.m);
    node.fd = std::make_shared<Fd>(fd, st.open_fds);
  } else {
    ::close(fd);
  }
}

bool is_ancestor_or_self(const DirNode* node, dev_t dev, ino_t ino) {
  for (; node; node = node->parent.get())
    if (node->ino == ino && node->dev == dev) return true;
  return false;
}

// A task of an entry is done; the last one settles the entry and frees its
// record, which no task refers to any more. Everything the task held open
// must already be released, so that a settled scan holds no descriptor. The
// entry is not touched after this.
void finish_entry_task(State& st, Entry& e) {
  if (e.pending.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  std::lock_guard<std::mutex> lock(st.m);
  // Cut short by cancellation, the entry stays unmeasured.
  if (!st.cancelled()) settle_entry(st, e, measure_of(e), e.verdict, e.activity);
  st.categories[e.category].records.forget(e.index);
}

// A directory task of an entry is done. After the last one no file is met
// again, so the files already counted need not be remembered.
void end_walk_task(Entry& e) {
  if (e.walking.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  e.links.forget();
}

// Whether a read of a measured directory may stop at the end of a kernel
// buffer and go on later: always when the directory already keeps its
// descriptor, else while the descriptor budget allows keeping it.
bool may_pause(const State& st, bool reading_on) {
  return reading_on || st.open_fds.load(std::memory_order_relaxed) < st.fd_budget;
}

// Reads a directory of a measurement, or the rest of one: counts what it
// holds and hands on its subdirectories. Once it has met
// kSubdirsBeforePause of them it stops at the end of a kernel buffer, and
// the rest of the directory is read after those folders have been entered:
// the walk goes deep before it goes wide, so what waits to be opened is a
// few buffers' worth however wide the folders. `fd` is either the
// directory's own, just opened (and owned from here on), or when
// `reading_on` the one `node` keeps for its reading claim, which this
// releases.
void read_measured_dir(Worker& w, Entry& e, const std::shared_ptr<DirNode>& node, int fd, bool reading_on) {
  State& st = *w.st;
  w.subs.clear();
  w.names.clear();
  int64_t bytes = 0;
  time_t newest = 0, newest_atime = 0;
  w.reader.start(fd);
  DirReader::Entry d;
  bool stopped = false;
  bool paused = false;
  while (w.reader.next(d)) {
    if (e.stop.load(std::memory_order_relaxed) || st.cancelled()) {
      stopped = true;
      break;
    }
    dirwalk::probe(d.name);
    const Stat s = stat_at(fd, d.name);
    if (s.ok && !s.is_link) {
      newest = std::max(newest, s.mtime);
      if (s.is_regular) newest_atime = std::max(newest_atime, s.atime);
      if (s.is_dir) {
        bytes += s.blocks * 512;
        // A folder mounted inside itself is walked once.
        if (!is_ancestor_or_self(node.get(), s.dev, s.ino)) {
          w.subs.push_back({s.dev, s.ino, w.names.size()});
          w.names.append(d.name).push_back('\0');
        }
      } else if (s.nlink < 2) {
        bytes += s.blocks * 512;
      } else {
        if (e.links.first_time(s.dev, s.ino, s.nlink)) bytes += s.blocks * 512;
      }
    }
    if (w.subs.size() >= kSubdirsBeforePause && w.reader.drained() && may_pause(st, reading_on)) {
      paused = true;
      break;
    }
  }
  e.bytes.fetch_add(bytes, std::memory_order_relaxed);
  raise_newest(e.newest, newest);
  raise_newest(e.newest_atime, newest_atime);

  const size_t children = stopped ? 0 : w.subs.size();
  const int claims = static_cast<int>(children) + (paused ? 1 : 0);
  if (claims > 0) {
    node->unopened.fetch_add(claims);
    e.pending.fetch_add(claims, std::memory_order_relaxed);
    e.walking.fetch_add(claims, std::memory_order_relaxed);
  }
  if (reading_on) {
    release_claim(*node);
  } else if (claims == 0) {
    ::close(fd);
  } else if (paused) {
    std::lock_guard<std::mutex> lock(node->m);
    node->fd = std::make_shared<Fd>(fd, st.open_fds);
  } else {
    keep_or_close(st, *node, fd);
  }
  if (paused) {
    Task t;
    t.kind = TaskKind::Read;
    t.entry = &e;
    t.dir = node;
    w.made.push_back(std::move(t));
  }
  if (children > 0) {
    auto subdirs = std::make_shared<Subdirs>();
    subdirs->parent = node;
    subdirs->subs = w.subs;
    subdirs->names = w.names;
    Task t;
    t.kind = TaskKind::Dir;
    t.entry = &e;
    t.subdirs = std::move(subdirs);
    t.end = static_cast<uint32_t>(children);
    w.made.push_back(std::move(t));  // above the rest of the folder: entered first
  }
}

// Notes when a worker first took up the entry; its time limit runs from then.
Clock::time_point take_up(Entry& e) {
  int64_t expected = 0;
  const int64_t now = now_ticks();
  return from_ticks(e.started.compare_exchange_strong(expected, now) ? now : expected);
}

void run_measure(Worker& w, Task& t) {
  Entry& e = *t.entry;
  take_up(e);
  const Stat s = dirwalk::lstat_of(e.scan_path());
  if (s.ok && !s.is_link) {
    e.bytes.fetch_add(s.blocks * 512);
    raise_newest(e.newest, s.mtime);
    // When a cache was last used, where the file system says; the entries
    // of projects are dated by their project instead.
    if (w.st->categories[e.category].def.listing != Recursive && scanner::access_times_kept(e.scan_path())) {
      e.atime_kept = true;
      if (s.is_regular) raise_newest(e.newest_atime, s.atime);
    }
    if (s.is_dir && !w.st->cancelled()) {
      const int fd = open_waiting(AT_FDCWD, e.scan_path().c_str(), O_NOFOLLOW, e.stop, *w.st);
      if (fd >= 0) {
        auto root = std::make_shared<DirNode>();
        root->name = e.scan_path();
        root->dev = s.dev;
        root->ino = s.ino;
        read_measured_dir(w, e, root, fd, false);
      }
    }
  }
  end_walk_task(e);
  finish_entry_task(*w.st, e);
}

// Opens and reads the subdirectory at `t.first` of its Subdirs.
void run_dir(Worker& w, Task& t) {
  Entry& e = *t.entry;
  {
    auto node = std::make_shared<DirNode>();
    {
      const std::shared_ptr<Subdirs> subdirs = std::move(t.subdirs);
      const Subdirs::Sub& sub = subdirs->subs[t.first];
      node->parent = subdirs->parent;
      node->name = subdirs->name(t.first);
      node->dev = sub.dev;
      node->ino = sub.ino;
    }
    DirNode& parent = *node->parent;
    int fd = -1;
    if (std::shared_ptr<Fd> at = descriptor(parent, *w.st, e.stop))
      fd = open_waiting(at->get(), node->name.c_str(), O_NOFOLLOW, e.stop, *w.st);
    release_claim(parent);
    // Unreadable or gone: its own blocks are already counted.
    if (fd >= 0) read_measured_dir(w, e, node, fd, false);
  }
  end_walk_task(e);
  finish_entry_task(*w.st, e);
}

// Reads on in a directory whose read stopped at the end of a buffer.
void run_read(Worker& w, Task& t) {
  Entry& e = *t.entry;
  {
    const std::shared_ptr<DirNode> node = std::move(t.dir);
    std::shared_ptr<Fd> fd;
    {
      std::lock_guard<std::mutex> lock(node->m);
      fd = node->fd;  // kept for as long as the reading claim is held
    }
    read_measured_dir(w, e, node, fd->get(), true);
  }
  end_walk_task(e);
  finish_entry_task(*w.st, e);
}

// The end of the entry's time limit, which runs from when a worker first took it up.
Clock::time_point deadline_of(const State& st, Entry& e) {
  const auto limit = std::chrono::duration<double>(std::clamp(st.options.measure_seconds, 0.0, 1e9));
  return take_up(e) + std::chrono::duration_cast<Clock::duration>(limit);
}

void run_judge(Worker& w, Task& t) {
  Entry& e = *t.entry;
  State& st = *w.st;
  const Clock::time_point until = deadline_of(st, e);
  e.verdict = provenance::judge(e.path, su::basename_of(e.path), *st.options.repos, st.cancel.get(), until);
  e.verdict_ready.store(true, std::memory_order_release);
  finish_entry_task(st, e);
}

// Dates the project that holds the entry: the folder the search found it in.
void run_activity(Worker& w, Task& t) {
  Entry& e = *t.entry;
  State& st = *w.st;
  e.activity = st.options.activity->of(su::parent_of(e.scan_path()), st.cancel.get(), deadline_of(st, e));
  e.activity_ready.store(true, std::memory_order_release);
  finish_entry_task(st, e);
}

void run_list(Worker& w, Task& t) {
  State& st = *w.st;
  {
    std::lock_guard<std::mutex> lock(st.m);
    if (st.categories[t.index].listed) return;
    w.slot->listing = static_cast<int>(t.index);
  }
  std::vector<ScannedInfo> infos = scanner::list(st.categories[t.index].def, st.cancel.get(), st.options.pins.get());
  std::lock_guard<std::mutex> lock(st.m);
  w.slot->listing = -1;
  if (st.cancelled()) return;  // perhaps cut short: the category stays unlisted
  w.made = list_category(st, t.index, std::move(infos));
}

struct Found {
  size_t category;
  ScannedInfo info;
};

// Reads a folder of the project search and makes one task per subdirectory
// to examine. Takes ownership of `fd`.
void read_project_dir(Worker& w, const Task& t, std::shared_ptr<DirNode> node, int fd, uint64_t active,
                      std::vector<Task>& out) {
  State& st = *w.st;
  size_t count = 0;
  w.reader.start(fd);
  DirReader::Entry d;
  const bool links = st.walks[t.index].finds_links && !t.skipped;
  while (w.reader.next(d) && !st.ending()) {
    if (d.type != DT_DIR && d.type != DT_UNKNOWN && !(links && d.type == DT_LNK)) continue;
    if (t.kind == TaskKind::ProjectRoot && dirwalk::contains(st.skip_top, d.name)) continue;
    const bool skipped = dirwalk::always_skipped(d.name);
    if (skipped && (t.skipped || !catalog::project_search_looks_into(st.claimed, d.name))) continue;
    Task c;
    c.kind = TaskKind::Project;
    c.index = t.index;
    c.dir = node;
    c.name = d.name;
    c.skipped = skipped;
    c.peek = t.skipped;
    c.depth = t.kind == TaskKind::ProjectRoot ? 0 : t.depth + 1;
    c.active = active;
    out.push_back(std::move(c));
    ++count;
  }
  if (count == 0) {
    ::close(fd);
    return;
  }
  node->unopened.store(static_cast<int>(count));
  keep_or_close(st, *node, fd);
}

// Examines one subdirectory found by the project search: reports it to the
// categories that look for its name, and reads it for those that search on.
void examine_project_dir(Worker& w, Task& t, std::vector<Found>& found, std::vector<Task>& children) {
  State& st = *w.st;
  const ProjectWalk& walk = st.walks[t.index];
  std::shared_ptr<DirNode> parent = std::move(t.dir);
  dirwalk::probe(t.name.c_str());
  std::shared_ptr<Fd> at = descriptor(*parent, st, *st.cancel);
  const Stat s = at ? stat_at(at->get(), t.name.c_str()) : Stat{};
  if (s.ok && s.is_link && walk.finds_links && !t.peek) {
    // A link is looked at where it lies, never followed by the walk.
    const std::string path = parent->path + "/" + t.name;
    for (size_t b = 0; b < walk.categories.size(); ++b) {
      const size_t c = walk.categories[b];
      const CategoryDef& def = st.categories[c].def;
      if (!(t.active & (uint64_t{1} << b)) || !def.finds_links ||
          !catalog::project_folder_matches(walk.names[b], at->get(), t.name.c_str()))
        continue;
      const std::string project = su::basename_of(parent->path);
      const bool has_project = !project.empty() && project != "/";
      found.push_back({c, ScannedInfo{.path = to_display_path(path),
                                      .name = has_project ? project + "/" + t.name : t.name,
                                      .modified = s.mtime,
                                      .safety = def.safety,
                                      .shows_its_folder = true}});
      found.back().info.bytes = scanner::linked_bytes(def, path, st.cancel.get());
    }
    at.reset();
    release_claim(*parent);
    return;
  }
  if (!s.ok || s.is_link || !s.is_dir || !walk.bounds.allows(t.name.c_str(), t.depth, s.dev, s.ino)) {
    at.reset();
    release_claim(*parent);
    return;
  }
  const std::string path = parent->path + "/" + t.name;
  const bool claimed = catalog::project_folder_matches(st.claimed, at->get(), t.name.c_str());
  uint64_t onward = 0;
  for (size_t b = 0; b < walk.categories.size(); ++b) {
    if (!(t.active & (uint64_t{1} << b))) continue;
    const bool named = st.categories[walk.categories[b]].def.finds_links ? false
                       : t.peek ? catalog::project_search_peeks_at(walk.names[b], parent->name, t.name.c_str())
                                : !t.skipped && catalog::project_folder_matches(walk.names[b], at->get(), t.name.c_str());
    if (named) {
      // Named after the folder that holds it; a match directly in "/" has none.
      const std::string project = su::basename_of(parent->path);
      const bool has_project = !project.empty() && project != "/";
      const size_t c = walk.categories[b];
      found.push_back({c, ScannedInfo{.path = to_display_path(path),
                                      .name = has_project ? project + "/" + t.name : t.name,
                                      .modified = s.mtime,
                                      .safety = catalog::project_find_safety(st.categories[c].def, at->get(),
                                                                             t.name.c_str()),
                                      .shows_its_folder = true}});
    } else if (!t.peek && !claimed && t.depth < walk.max_depth[b]) {
      onward |= uint64_t{1} << b;
    }
  }
  int fd = -1;
  if (onward != 0) fd = open_waiting(at->get(), t.name.c_str(), O_NOFOLLOW, *st.cancel, st);
  at.reset();
  release_claim(*parent);
  if (fd < 0) return;
  auto node = std::make_shared<DirNode>();
  node->parent = std::move(parent);
  node->name = t.name;
  node->path = path;
  node->dev = s.dev;
  node->ino = s.ino;
  read_project_dir(w, t, std::move(node), fd, onward, children);
}

void run_project(Worker& w, Task& t) {
  State& st = *w.st;
  {
    std::lock_guard<std::mutex> lock(st.m);
    if (st.walks[t.index].finished) return;
    if (t.kind == TaskKind::ProjectRoot) st.walks[t.index].started = Clock::now();
    w.slot->walk = static_cast<int>(t.index);
    w.slot->abandoned = false;
  }
  std::vector<Found> found;
  std::vector<Task> children;
  if (t.kind == TaskKind::ProjectRoot && t.active != 0) {
    ProjectWalk& walk = st.walks[t.index];
    walk.bounds = SearchBounds(walk.fenced, walk.skip_hidden_top);
    const int fd = open_dir(AT_FDCWD, walk.root.c_str(), 0);  // a linked projects folder is searched through the link
    struct stat s;
    if (fd >= 0 && ::fstat(fd, &s) == 0) {
      auto node = std::make_shared<DirNode>();
      node->name = walk.root;
      node->path = walk.root;
      node->dev = s.st_dev;
      node->ino = s.st_ino;
      read_project_dir(w, t, std::move(node), fd, t.active, children);
    } else if (fd >= 0) {
      ::close(fd);
    }
  } else {
    examine_project_dir(w, t, found, children);
  }
  std::lock_guard<std::mutex> lock(st.m);
  ProjectWalk& walk = st.walks[t.index];
  // Given up as not answering, the walk went on without it; cancelled, the
  // walk's categories stay unlisted.
  const bool counts = !w.slot->abandoned && !walk.finished && !st.cancelled();
  w.slot->walk = -1;
  if (!counts) return;
  for (Found& f : found) st.categories[f.category].matches.push_back(std::move(f.info));
  walk.pending += static_cast<int64_t>(children.size()) - 1;
  w.made = std::move(children);
  if (walk.pending == 0) finish_walk(st, t.index, true);
}

// Whether a task still needs doing; tasks of settled entries and finished
// walks are dropped.
bool wanted(const Task& t) {
  switch (t.kind) {
    case TaskKind::Measure:
    case TaskKind::Dir:
    case TaskKind::Read:
    case TaskKind::Judge:
    case TaskKind::Activity:
      return !t.entry->stop.load(std::memory_order_relaxed);
    default:
      return true;
  }
}

void run(Worker& w, Task& t) {
  switch (t.kind) {
    case TaskKind::List:
      run_list(w, t);
      break;
    case TaskKind::Measure:
      run_measure(w, t);
      break;
    case TaskKind::Dir:
      run_dir(w, t);
      break;
    case TaskKind::Read:
      run_read(w, t);
      break;
    case TaskKind::Entries:  // taken an item at a time, never run whole
      break;
    case TaskKind::Judge:
      run_judge(w, t);
      break;
    case TaskKind::Activity:
      run_activity(w, t);
      break;
    case TaskKind::ProjectRoot:
    case TaskKind::Project:
      run_project(w, t);
      break;
  }
}

// The working record of entry `i` of category `c`, made if no worker has yet.
Entry* record_of(Category& cat, size_t c, uint32_t i) {
  if (Entry* e = cat.records.get(i)) return e;
  auto made = std::make_unique<Entry>();
  made->category = c;
  made->index = i;
  made->path = cat.results[i].info.path;
  if (std::string scan = to_scan_path(made->path); scan != made->path) made->scan_path_apart = std::move(scan);
  made->judged = cat.judged;
  if (made->judged) made->verdict.state = provenance::State::Pending;
  made->dated = cat.dated;
  made->pending.store(cat.tasks_per_entry, std::memory_order_relaxed);
  return cat.records.install(i, std::move(made));
}

// Moves the first item of a range task into `t`: a Dir task for one
// subdirectory, or the measurement, verdict or date of one entry.
void take_item(State& st, Task& range, Task& t) {
  const uint32_t item = range.first++;
  if (range.kind == TaskKind::Dir) {
    t.kind = TaskKind::Dir;
    t.entry = range.entry;
    t.subdirs = range.left() == 0 ? std::move(range.subdirs) : range.subdirs;
    t.first = item;
    t.end = item + 1;
    return;
  }
  Category& cat = st.categories[range.index];
  Entry* e = record_of(cat, range.index, item / cat.tasks_per_entry);
  const uint32_t part = item % cat.tasks_per_entry;
  t.kind = part == 0 ? TaskKind::Measure : part == 1 && e->judged ? TaskKind::Judge : TaskKind::Activity;
  t.entry = e;
}

// Takes the next task from the front of the shared queue or the top of a
// worker's stack: the task itself, or the next item of a range.
void take_from(State& st, std::deque<Task>& tasks, bool top, Task& t) {
  Task& next = top ? tasks.back() : tasks.front();
  if (next.is_range()) {
    take_item(st, next, t);
    if (next.left() > 0) return;
  } else {
    t = std::move(next);
  }
  if (top)
    tasks.pop_back();
  else
    tasks.pop_front();
}

// The next task: the newest of the worker's own, else the oldest of the
// shared queue, else the oldest of another worker's, or half of it when it
// is a range; false when the scan is over. What an idle worker takes is
// the shallowest work there is, and the owner goes on depth first, so
// every stack stays as short as the folders are deep.
bool next_task(Worker& w, Task& t) {
  State& st = *w.st;
  {
    std::lock_guard<std::mutex> lock(w.slot->stack_m);
    if (!w.slot->stack.empty()) {
      take_from(st, w.slot->stack, true, t);
      return true;
    }
  }
  std::unique_lock<std::mutex> lock(st.m);
  for (;;) {
    if (st.ending()) return false;
    if (!st.shared.empty()) {
      take_from(st, st.shared, false, t);
      return true;
    }
    for (Slot& victim : st.slots) {
      if (&victim == w.slot) continue;
      Task stolen;
      {
        std::lock_guard<std::mutex> victim_lock(victim.stack_m);
        std::deque<Task>& stack = victim.stack;
        if (stack.empty()) continue;
        Task& oldest = stack.front();
        if (oldest.is_range() && oldest.left() > 1) {
          stolen = oldest;
          stolen.first = oldest.first + oldest.left() / 2;
          oldest.end = stolen.first;
        } else {
          stolen = std::move(oldest);
          stack.pop_front();
        }
      }
      std::lock_guard<std::mutex> own_lock(w.slot->stack_m);
      w.slot->stack.push_back(std::move(stolen));
      take_from(st, w.slot->stack, true, t);
      return true;
    }
    // Owners announce new work without the lock, so do not wait long.
    st.idle.fetch_add(1);
    st.work_cv.wait_for(lock, kIdleWait);
    st.idle.fetch_sub(1);
  }
}

// After a task the stuck-presumed worker has come back: it carries on when
// the pool is short of workers, else it leaves.
bool rejoin(Worker& w) {
  State& st = *w.st;
  std::lock_guard<std::mutex> lock(st.m);
  if (st.active >= st.target) return false;
  w.slot->stalled.store(false);
  ++st.active;
  return true;
}

void worker_main(std::shared_ptr<State> st, Slot* slot) {
  if (st->options.nice >= 0)
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), st->options.nice);
  Worker w{std::move(st), slot, DirReader(kWorkerBuffer), {}, {}, {}};
  Task t;
  while (next_task(w, t)) {
    if (wanted(t)) {
      slot->busy_since.store(now_ticks());
      run(w, t);
      slot->busy_since.store(0);
      push_made(w);
    }
    t = Task{};
    if (slot->stalled.load() && !rejoin(w)) break;
  }
  State& s = *w.st;
  std::lock_guard<std::mutex> lock(s.m);
  if (s.ending()) {
    std::lock_guard<std::mutex> stack_lock(slot->stack_m);
    slot->stack.clear();
  } else {
    hand_over(s, *slot);
  }
  slot->exited = true;
  if (!slot->stalled.load()) --s.active;
  --s.threads;
}

// Starts one more worker; false when no thread is to be had. Called with m held.
bool spawn(const std::shared_ptr<State>& st) {
  st->slots.emplace_back();
  Slot* slot = &st->slots.back();
  try {
    std::thread(worker_main, st, slot).detach();
  } catch (const std::system_error&) {
    st->slots.pop_back();
    return false;
  }
  ++st->active;
  ++st->threads;
  return true;
}

// Presumes stuck the workers that have spent too long on one folder, gives
// up the folders of the project search and the listings and entries that
// are over their limits, and keeps the pool at its size. Called with m held.
void enforce_limits(const std::shared_ptr<State>& sp) {
  State& st = *sp;
  const Clock::time_point now = Clock::now();
  for (Slot& slot : st.slots) {
    const int64_t since = slot.busy_since.load();
    if (slot.exited || since == 0) continue;
    const double busy = seconds_between(from_ticks(since), now);
    if (slot.walk >= 0 && !slot.abandoned && busy > st.options.project_dir_seconds) {
      slot.abandoned = true;
      ProjectWalk& walk = st.walks[static_cast<size_t>(slot.walk)];
      if (!walk.finished && --walk.pending == 0) finish_walk(st, static_cast<size_t>(slot.walk), true);
    }
    if (slot.listing >= 0 && busy > st.options.list_seconds) {
      list_category(st, static_cast<size_t>(slot.listing), {});  // nothing to measure
      slot.listing = -1;
    }
    const bool stuck = busy > kStallSeconds || slot.abandoned;
    if (stuck && !slot.stalled.load()) {
      slot.stalled.store(true);
      --st.active;
      hand_over(st, slot);
    }
  }
  for (size_t w = 0; w < st.walks.size(); ++w)
    if (!st.walks[w].finished && st.walks[w].started && seconds_between(*st.walks[w].started, now) > st.options.list_seconds)
      finish_walk(st, w, false);
  for (Category& cat : st.categories)
    for (size_t i = 0; i < cat.records.size(); ++i) {
      Entry* e = cat.records.get(i);
      if (!e || e->done) continue;
      const int64_t started = e->started.load();
      if (started != 0 && seconds_between(from_ticks(started), now) > st.options.measure_seconds)
        settle_timed_out(st, *e);
    }
  while (st.active < st.target && st.threads < kMaxThreads && !st.ending())
    if (!spawn(sp)) break;
}

}  // namespace

int default_scan_workers() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int cpus = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
  if (cpus <= 0) cpus = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(kWorkersPerProcessor * std::max(cpus, 1), kMinDefaultWorkers, kMaxDefaultWorkers);
}

ScanPool::ScanPool(std::vector<CategoryDef> defs, ScanOptions options, std::shared_ptr<const std::atomic<bool>> cancel)
    : m_state(std::make_shared<State>()) {
  State& st = *m_state;
  st.cancel = std::move(cancel);
  st.options = std::move(options);
  st.target = st.options.workers > 0 ? st.options.workers : default_scan_workers();
  // Every worker may hold two descriptors of its own; the folders waiting to
  // be entered share what is left of a quarter of the limit.
  struct rlimit limit;
  const rlim_t files = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
  const int quarter = static_cast<int>(std::min<rlim_t>(files / 4, 256));
  st.fd_budget = std::max(1, quarter);
  st.target = std::clamp(static_cast<int>(std::min<rlim_t>(files / 8, kMaxThreads)), 1, st.target);
  st.skip_top = catalog::recursive_skip();
  st.claimed = catalog::recursive_claimed();

  std::vector<Task> tasks;
  st.categories.resize(defs.size());
  for (size_t c = 0; c < defs.size(); ++c) {
    Category& cat = st.categories[c];
    cat.def = std::move(defs[c]);
    if (cat.def.listing != Recursive) {
      Task t;
      t.kind = TaskKind::List;
      t.index = static_cast<uint32_t>(c);
      tasks.push_back(std::move(t));
      continue;
    }
    // Categories searching the same folder share one walk, at most 64 to a walk.
    const std::string root = to_scan_path(cat.def.path);
    size_t w = 0;
    auto shares = [&](const ProjectWalk& walk) {
      return walk.root == root && walk.fenced == cat.def.fenced && walk.skip_hidden_top == cat.def.skip_hidden_top &&
             walk.categories.size() < 64;
    };
    while (w < st.walks.size() && !shares(st.walks[w])) ++w;
    if (w == st.walks.size()) {
      st.walks.emplace_back();
      st.walks[w].root = root;
      st.walks[w].fenced = cat.def.fenced;
      st.walks[w].skip_hidden_top = cat.def.skip_hidden_top;
    }
    ProjectWalk& walk = st.walks[w];
    walk.categories.push_back(c);
    walk.names.push_back(cat.def.names);
    walk.finds_links = walk.finds_links || cat.def.finds_links;
    walk.max_depth.push_back(cat.def.max_depth);
    cat.walk = static_cast<int>(w);
  }
  for (size_t w = 0; w < st.walks.size(); ++w) {
    Task t;
    t.kind = TaskKind::ProjectRoot;
    t.index = static_cast<uint32_t>(w);
    for (size_t b = 0; b < st.walks[w].categories.size(); ++b)
      if (st.walks[w].max_depth[b] >= 0) t.active |= uint64_t{1} << b;
    st.walks[w].pending = 1;
    tasks.push_back(std::move(t));
  }

  std::lock_guard<std::mutex> lock(st.m);
  st.remaining = st.categories.size();
  if (st.remaining == 0) st.over.store(true);
  publish(st, tasks);
  while (st.threads < st.target)
    if (!spawn(m_state)) break;
}

ScanPool::~ScanPool() {
  {
    State& st = *m_state;
    std::lock_guard<std::mutex> lock(st.m);
    st.over.store(true);
    st.work_cv.notify_all();
  }
  give_back_freed_memory();  // what stays after the scan is the window's
}

int ScanPool::workers() const { return m_state->target; }

std::vector<size_t> ScanPool::wait_completed(std::chrono::milliseconds timeout) {
  State& st = *m_state;
  std::unique_lock<std::mutex> lock(st.m);
  if (st.completed.empty() && !st.over.load() && !st.cancelled()) st.done_cv.wait_for(lock, timeout);
  if (st.cancelled()) {
    st.work_cv.notify_all();  // idle workers leave
  } else {
    enforce_limits(m_state);
  }
  std::vector<size_t> completed = std::exchange(st.completed, {});
  lock.unlock();
  if (Clock::now() - m_trimmed >= kTrimInterval) {
    give_back_freed_memory();
    m_trimmed = Clock::now();
  }
  return completed;
}

CategoryResult ScanPool::take(size_t category) {
  State& st = *m_state;
  std::lock_guard<std::mutex> lock(st.m);
  CategoryResult out;
  Category& cat = st.categories[category];
  if (cat.taken || !cat.listed) return out;
  cat.taken = true;
  out.listed = true;
  // Once every entry is settled no task reads the results again: a record
  // still running after its time limit keeps its own path. Cancelled before
  // that, a worker may still be making a record from them.
  if (cat.complete)
    out.entries = std::move(cat.results);
  else
    out.entries = cat.results;
  return out;
}

}  // namespace scanner

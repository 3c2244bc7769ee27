#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <system_error>
#include <thread>
#include <vector>

#include "app.h"
#include "deadline.h"
#include "scanner.h"
#include "strutil.h"

namespace {

constexpr int SIZE_WORKERS = 6;
constexpr int WORKER_NICE = 10;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

size_t digit_run_end(const std::string& s, size_t i) {
  while (i < s.size() && is_digit(s[i])) ++i;
  return i;
}

// Start of the run [begin, end) without its leading zeros, keeping one digit.
size_t skip_leading_zeros(const std::string& s, size_t begin, size_t end) {
  while (begin + 1 < end && s[begin] == '0') ++begin;
  return begin;
}

// An entry found by name is measured and judged under one time limit: both
// read the same folder, and a folder too slow to measure is too slow to judge.
struct Checked {
  scanner::Measure size;
  provenance::Verdict verdict;
};

Checked measure_and_judge(const std::string& path, double seconds, std::shared_ptr<const std::atomic<bool>> cancel,
                          std::shared_ptr<provenance::RepoCache> repos) {
  const auto limit = std::chrono::duration<double>(std::clamp(seconds, 0.0, 1e9));
  const auto until = provenance::Clock::now() + std::chrono::duration_cast<provenance::Clock::duration>(limit);
  const std::atomic<bool>* flag = cancel.get();
  return deadline::run<Checked>(
      seconds, Checked{scanner::Measure{}, provenance::timed_out()},
      [path, cancel, repos, until] {
        Checked c;
        c.size = scanner::measure(path, cancel.get());
        c.verdict = provenance::judge(path, su::basename_of(path), *repos, cancel.get(), until);
        return c;
      },
      flag);
}

// An entry without proof, or with a veto or an unknown, is held at Caution at
// least; a proven one keeps its category's level.
SafetyLevel level_after(SafetyLevel level, const provenance::Verdict& v) {
  switch (v.state) {
    case provenance::State::Unproven:
    case provenance::State::Vetoed:
    case provenance::State::Unknown:
      return std::max(level, Caution);
    default:
      return level;
  }
}

}  // namespace

bool natural_less(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (is_digit(a[i]) && is_digit(b[j])) {
      const size_t a_end = digit_run_end(a, i), b_end = digit_run_end(b, j);
      const size_t a_begin = skip_leading_zeros(a, i, a_end), b_begin = skip_leading_zeros(b, j, b_end);
      const size_t a_len = a_end - a_begin, b_len = b_end - b_begin;
      if (a_len != b_len) return a_len < b_len;
      const int order = a.compare(a_begin, a_len, b, b_begin, b_len);
      if (order != 0) return order < 0;
      i = a_end;
      j = b_end;
      continue;
    }
    if (a[i] != b[j]) return static_cast<signed char>(a[i]) < static_cast<signed char>(b[j]);
    ++i;
    ++j;
  }
  return a.size() - i < b.size() - j;
}

void mark_newest_per_product(std::vector<Item>& items) {
  std::map<std::string, size_t> newest;  // product key -> index of its newest entry so far
  for (size_t i = 0; i < items.size(); ++i) {
    const auto [it, first] = newest.try_emplace(catalog::product_key(items[i].name), i);
    if (!first && natural_less(items[it->second].name, items[i].name)) it->second = i;
  }
  for (const auto& [key, i] : newest) {
    items[i].safety = Risky;
    items[i].keep_hint = true;
  }
}

// Linux keeps a nice value per thread, and the threads it starts inherit it.
void be_nice() { ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), WORKER_NICE); }

std::vector<CatState> unscanned_categories() {
  std::vector<CatState> cats;
  for (const CategoryDef& def : catalog::all()) {
    CatState cat;
    cat.def = def;
    cats.push_back(std::move(cat));
  }
  return cats;
}

void App::cancel_scan() {
  m_cancel->store(true);
  if (m_worker.joinable()) m_worker.join();
  m_scanning = false;
  // The worker joined may have been a clean (a rescan waits for it).
  m_cleaning = false;
}

void App::start_scan() {
  cancel_scan();
  std::vector<CatState> fresh = unscanned_categories();
  if (!m_scan_only.empty())
    std::erase_if(fresh, [&](const CatState& cat) {
      return std::find(m_scan_only.begin(), m_scan_only.end(), cat.def.id) == m_scan_only.end();
    });
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cats = std::move(fresh);
    m_status_message.clear();
  }
  // A new flag rather than clearing the old one: walks the previous scan
  // abandoned keep theirs raised and stop.
  m_cancel = std::make_shared<std::atomic<bool>>(false);
  m_repos = std::make_shared<provenance::RepoCache>();
  m_scanning = true;
  m_worker_running.store(true);
  try {
    m_worker = std::thread([this] {
      scan_worker();
      m_worker_running.store(false);
    });
  } catch (const std::system_error&) {
    m_worker_running.store(false);
    m_scanning = false;
  }
}

void App::scan_worker() {
  be_nice();
  size_t count = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    count = m_cats.size();
  }
  for (size_t i = 0; i < count && !m_cancel->load(); ++i) {
    CatState snapshot;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (i >= m_cats.size()) return;
      m_cats[i].scanning = true;
      snapshot.def = m_cats[i].def;
    }
    m_dirty.store(true);
    scan_category(snapshot);
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (i >= m_cats.size() || m_cats[i].def.id != snapshot.def.id) return;
      m_cats[i].items = std::move(snapshot.items);
      m_cats[i].scanning = false;
      m_cats[i].did_scan = true;
    }
    m_dirty.store(true);
  }
}

void App::scan_category(CatState& cat) {
  const std::shared_ptr<const std::atomic<bool>> cancel = m_cancel;
  const std::shared_ptr<provenance::RepoCache> repos = m_repos;
  const bool found_by_name = cat.def.listing == Recursive && m_judge_found;
  std::vector<ScannedInfo> infos = scanner::list_guarded(cat.def, m_list_seconds, cancel);

  std::vector<Item>& items = cat.items;
  items.clear();
  items.reserve(infos.size());
  for (ScannedInfo& info : infos) {
    Item item;
    item.path = std::move(info.path);
    item.name = std::move(info.name);
    item.detail = std::move(info.detail);
    item.modified = info.modified;
    item.safety = info.safety;
    if (found_by_name) item.verdict.state = provenance::State::Pending;
    items.push_back(std::move(item));
  }

  if (cat.def.keep_newest) mark_newest_per_product(items);

  // Each index is handed out once, so every worker writes only its own items.
  std::atomic<size_t> next{0};
  const double seconds = m_measure_seconds;
  auto size_worker = [&] {
    be_nice();
    m_size_workers_started.fetch_add(1);
    for (;;) {
      const size_t i = next.fetch_add(1);
      if (i >= items.size() || cancel->load()) return;
      Item& item = items[i];
      scanner::Measure m;
      if (found_by_name) {
        const Checked c = measure_and_judge(item.path, seconds, cancel, repos);
        m = c.size;
        if (!cancel->load()) {
          item.verdict = c.verdict;
          item.safety = level_after(item.safety, c.verdict);
        }
      } else {
        m = scanner::measure_guarded(item.path, seconds, cancel);
      }
      // A walk cut short by cancellation counted only part of the tree: the
      // entry stays unmeasured rather than showing a size that is too small.
      if (cancel->load()) return;
      item.size = m.bytes;
      item.size_known = true;
      if (m.newest_mtime > item.modified) item.modified = m.newest_mtime;
    }
  };
  const size_t wanted = std::clamp<size_t>(items.size(), 1, SIZE_WORKERS);
  std::vector<std::thread> workers;
  try {
    while (workers.size() < wanted) workers.emplace_back(size_worker);
  } catch (const std::system_error&) {
    if (workers.empty()) size_worker();  // no thread to be had: measure here
  }
  for (std::thread& t : workers) t.join();

  // Largest first; unmeasured entries (-1) end up last.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.size > b.size; });
}

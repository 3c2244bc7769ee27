// SPDX-License-Identifier: GPL-3.0-or-later

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <system_error>
#include <thread>
#include <vector>

#include "app.h"
#include "keep_list.h"
#include "scan_pool.h"
#include "scanner.h"
#include "i18n.h"
#include "paths.h"
#include "strutil.h"
#include "tool_removal.h"

namespace {

// How often the scan thread looks at the cancel flag and the time limits.
constexpr std::chrono::milliseconds kScanTick{25};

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

namespace {

// A path below the home as the user writes it: "~/code/app/.nvmrc".
std::string with_tilde(const std::string& path) {
  const std::string home = real_home();
  if (!home.empty() && home != "/" && su::starts_with(path, home + "/")) return "~" + path.substr(home.size());
  return path;
}

}  // namespace

bool natural_less(const std::string& a, const std::string& b) { return su::natural_less(a, b); }

void mark_newest_per_product(std::vector<Item>& items, bool by_minor) {
  std::map<std::string, size_t> newest;  // product key -> index of its newest entry so far
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string& name = items[i].name;
    const size_t slash = name.rfind('/');
    const std::string key = slash == std::string::npos
                                ? catalog::product_key(name, by_minor)
                                : name.substr(0, slash + 1) + catalog::product_key(name.substr(slash + 1), by_minor);
    const auto [it, first] = newest.try_emplace(key, i);
    if (!first && natural_less(items[it->second].name, items[i].name)) it->second = i;
  }
  for (const auto& [key, i] : newest) {
    items[i].safety = Risky;
    items[i].keep_hint = true;
  }
}

void mark_in_use(std::vector<Item>& items) {
  for (Item& item : items) {
    if (!item.extras().in_use.any()) continue;
    item.safety = Risky;
    item.keep_hint = true;
  }
}

std::string environments_text(const Item& item, bool rtl) {
  const std::vector<std::string>& environments = item.extras().environments;
  if (environments.empty()) return std::string();
  if (environments.size() == 1 && su::basename_of(item.path) == environments.front())
    return tr("a virtual environment");
  std::string names;
  for (const std::string& name : environments) names += (names.empty() ? "" : ", ") + name;
  return I18n::instance().trf("environments inside: %s", isolate_ltr(names, rtl).c_str());
}

std::string version_note(const Item& item, bool rtl) {
  const std::string why = in_use_text(item, rtl);
  const std::string envs = environments_text(item, rtl);
  if (why.empty() || envs.empty()) return why + envs;
  return why + " · " + envs;
}

void follow_builds(std::vector<Item>& items, const std::string& suffix) {
  if (suffix.empty()) return;
  std::map<std::string, size_t> by_name;
  for (size_t i = 0; i < items.size(); ++i) by_name.emplace(items[i].name, i);
  for (Item& item : items) {
    if (!su::ends_with(item.name, suffix) || item.name.size() == suffix.size()) continue;
    const auto build = by_name.find(item.name.substr(0, item.name.size() - suffix.size()));
    if (build == by_name.end()) continue;  // its build is gone: nothing uses it any more
    const Item& of = items[build->second];
    item.safety = of.safety;
    item.keep_hint = of.keep_hint;
    // Written only where either has a reason, so plain entries stay plain.
    const in_use::Reason& reason = of.extras().in_use;
    const in_use::Reason& own = item.extras().in_use;
    if (reason.any() || !reason.subject.empty() || own.any() || !own.subject.empty()) item.set_extras().in_use = reason;
  }
}

bool bulk_selectable(const Item& item) { return !item.keep_hint && !item.kept; }

std::string keep_pill(const Item& item) {
  if (!item.keep_hint) return std::string();
  return item.extras().in_use.any() ? tr("in use — keep") : tr("newest — keep");
}

std::string in_use_text(const Item& item, bool rtl) {
  const in_use::Reason& reason = item.extras().in_use;
  const std::string subject =
      isolate_ltr(reason.kind == in_use::Reason::Kind::Project ? with_tilde(reason.subject) : reason.subject, rtl);
  switch (reason.kind) {
    case in_use::Reason::Kind::Default:
      return I18n::instance().trf("the default of %s", subject.c_str());
    case in_use::Reason::Kind::Link:
      return I18n::instance().trf("linked as %s", subject.c_str());
    case in_use::Reason::Kind::Project:
      return I18n::instance().trf("used by %s", subject.c_str());
    case in_use::Reason::Kind::Shared:
      return I18n::instance().trf("used by %s", subject.c_str());
    case in_use::Reason::Kind::None:
      break;
  }
  return std::string();
}

void mark_most_recent(std::vector<Item>& items) {
  if (items.empty()) return;
  size_t newest = 0;
  for (size_t i = 1; i < items.size(); ++i)
    if (items[i].modified > items[newest].modified) newest = i;
  items[newest].safety = Risky;
  items[newest].keep_hint = true;
}

// Linux keeps a nice value per thread, and the threads it starts inherit it.
void be_nice() { ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), App::WORKER_NICE); }

std::vector<CatState> unscanned_categories(double answer_seconds) {
  std::vector<CatState> cats;
  for (const CategoryDef& def : catalog::all(answer_seconds)) {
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
  std::vector<CatState> fresh = unscanned_categories(m_folder_answer_seconds);
  if (!m_scan_only.empty())
    std::erase_if(fresh, [&](const CatState& cat) {
      return std::find(m_scan_only.begin(), m_scan_only.end(), cat.def.id) == m_scan_only.end();
    });
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cats = std::move(fresh);
    m_status_message.clear();
    m_status_failed = false;
  }
  // A new flag rather than clearing the old one: walks the previous scan
  // abandoned keep theirs raised and stop.
  m_cancel = std::make_shared<std::atomic<bool>>(false);
  m_scan_options.settled = std::make_shared<std::atomic<int>>(0);
  // The repositories read and the projects dated are the scan's alone: they
  // go with its pool, before the projects are grouped, rather than staying
  // until the next scan.
  scanner::ScanOptions options = m_scan_options;
  const auto repos = std::make_shared<provenance::RepoCache>();
  options.repos = m_judge_found ? repos : nullptr;
  options.activity = m_date_projects ? std::make_shared<activity::ProjectActivity>(repos) : nullptr;
  m_scanning = true;
  m_worker_running.store(true);
  try {
    m_worker = std::thread([this, options = std::move(options)]() mutable {
      scan_worker(std::move(options));
      m_worker_running.store(false);
    });
    arm_poll();
  } catch (const std::system_error&) {
    m_worker_running.store(false);
    m_scanning = false;
  }
}

namespace {

// A pool's options: the App's, with the version files of the projects read
// afresh for it.
scanner::ScanOptions for_a_pool(scanner::ScanOptions options) {
  options.pins = std::make_shared<in_use::ProjectPins>();
  return options;
}

// One category's entries as the scan found them, the newest version marked
// to keep; the caller puts them in the order the user chose.
std::vector<Item> items_of(const CategoryDef& def, scanner::CategoryResult found) {
  std::vector<Item> items;
  items.reserve(found.entries.size());
  const std::vector<std::string> removal =
      def.tool_removes_entries ? tool_removal::ollama_command(def.tool_command, def.path) : std::vector<std::string>{};
  for (scanner::EntryResult& e : found.entries) {
    Item item;
    item.path = std::move(e.info.path);
    item.name = std::move(e.info.name);
    item.modified = e.info.modified;
    item.safety = e.info.safety;
    item.shows_its_folder = e.info.shows_its_folder;
    if (const ScannedVersion& version = e.info.version.get(); version.in_use.any() || !version.in_use.subject.empty())
      item.set_extras().in_use = version.in_use;
    if (const ScannedVersion& version = e.info.version.get(); !version.environments.empty())
      item.set_extras().environments = version.environments;
    item.verdict = e.verdict;
    if (!def.tool_command.empty()) item.set_extras().tool_command = def.tool_command;
    // Ollama removes a model by its name; the parts models share go with
    // the last model that uses them.
    if (def.listing == ModelStore && e.info.bytes >= 0) {
      if (!removal.empty() && tool_removal::ollama_manifest_of(def.path, item.name) == item.path) {
        item.set_extras().removal = removal;
        item.set_extras().removal.push_back(item.name);
        item.set_extras().tool_command.clear();
      } else {
        item.set_extras().tool_command += " " + item.name;
      }
    }
    item.activity = e.activity;
    // A walk cut short by cancellation counted only part of the tree: the
    // entry stays unmeasured rather than showing a size that is too small.
    if (e.measured) {
      item.size = e.info.bytes >= 0 ? e.info.bytes : e.size.bytes;
      item.size_known = true;
      if (e.size.newest_mtime > item.modified) item.modified = e.size.newest_mtime;
      item.last_used = e.size.newest_atime;
      item.safety = level_after(item.safety, item.verdict);
    }
    item.kept = !keep_list::covering(item.path).empty();
    items.push_back(std::move(item));
  }

  if (def.keep_newest) {
    if (def.newest_by_date)
      mark_most_recent(items);
    else
      mark_newest_per_product(items, def.keep_per_minor);
  }
  mark_in_use(items);
  follow_builds(items, def.companion_suffix);

  return items;
}

}  // namespace

void App::scan_worker(scanner::ScanOptions options) {
  be_nice();
  std::vector<CategoryDef> defs;
  {
    // Every category is under way at once; each shows "scanning …" until
    // its results are stored.
    std::lock_guard<std::mutex> lock(m_mutex);
    for (CatState& c : m_cats) {
      c.scanning = true;
      defs.push_back(c.def);
    }
  }
  m_dirty.store(true);
  const std::shared_ptr<const std::atomic<bool>> cancel = m_cancel;
  {
    // Ends, with what only the scan needed, before the projects are grouped.
    scanner::ScanPool pool(defs, for_a_pool(std::move(options)), cancel);
    std::vector<bool> stored(defs.size(), false);
    size_t left = defs.size();
    auto store = [&](size_t i, scanner::CategoryResult found) {
      const bool listed = found.listed;
      std::vector<Item> items = items_of(defs[i], std::move(found));
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (i < m_cats.size() && m_cats[i].def.id == defs[i].id) {
          m_cats[i].scanning = false;
          if (listed) {
            // Sorted under the lock: the order may change on the main thread
            // at any moment, and it re-sorts only what is stored.
            sort_entries(items, m_entry_order);
            // Marked again under the lock: a keeping on the main thread since
            // the entries were made has marked only what was stored then.
            for (Item& item : items) item.kept = !keep_list::covering(item.path).empty();
            m_cats[i].items = std::move(items);
            m_cats[i].did_scan = true;
          }
        }
      }
      stored[i] = true;
      --left;
      m_dirty.store(true);
    };
    while (left > 0 && !cancel->load())
      for (size_t i : pool.wait_completed(kScanTick)) store(i, pool.take(i));
    // Cancelled: a category whose entries were known keeps what was measured;
    // one still being listed stays not scanned.
    for (size_t i = 0; i < defs.size(); ++i)
      if (!stored[i]) store(i, pool.take(i));
  }
  if (!cancel->load() && m_group_projects) {
    regroup_projects(nullptr, cancel);
    m_dirty.store(true);
  }
}

void App::scan_category(CatState& cat) {
  const std::shared_ptr<const std::atomic<bool>> cancel = m_cancel;
  scanner::ScanPool pool({cat.def}, for_a_pool(m_scan_options), cancel);
  while (!cancel->load() && pool.wait_completed(kScanTick).empty()) {
  }
  cat.items = items_of(cat.def, pool.take(0));
  std::lock_guard<std::mutex> lock(m_mutex);
  sort_entries(cat.items, m_entry_order);
}

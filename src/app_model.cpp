// SPDX-License-Identifier: GPL-3.0-or-later
// Results model: what the sidebar lists, the totals every screen shows, the
// bulk selection commands and the category the content area shows. Plain
// walks over m_cats, recomputed on every call; the caller holds m_mutex.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <string_view>
#include <system_error>
#include <thread>
#include <iterator>

#include "app.h"
#include "format.h"
#include "i18n.h"
#include "keep_list.h"

// Works out each category's size once and passes the list on, so the sort in the other overload
// does not walk the entries again for every comparison.
std::vector<App::VisibleGroup> App::visible_groups() const {
  std::vector<int64_t> totals(m_cats.size());
  for (size_t i = 0; i < m_cats.size(); ++i) totals[i] = m_cats[i].reclaimable_size();
  return visible_groups(totals);
}

// Needs one total per category, in the order of m_cats, because categories are referred to by
// their index in both.
std::vector<App::VisibleGroup> App::visible_groups(const std::vector<int64_t>& totals) const {
  std::vector<VisibleGroup> groups;
  // Groups come out in the order of their enum values; only the categories inside a group are
  // ordered by size.
  for (int g = 0; g < _Count; ++g) {
    VisibleGroup group;
    group.group = static_cast<GroupKind>(g);
    for (size_t i = 0; i < m_cats.size(); ++i) {
      const CatState& cat = m_cats[i];
      if (cat.def.group != g) continue;
      // Scanned and found empty: nothing to show.
      if (cat.did_scan && !cat.scanning && cat.items.empty()) continue;
      group.categories.push_back(static_cast<int>(i));
      group.size += totals[i];
    }
    if (group.categories.empty()) continue;
    // A stable sort leaves categories of equal size in catalog order, so they do not swap places
    // between frames. Totals of 5, 9 and 5 give the indexes 1, 0, 2.
    std::stable_sort(group.categories.begin(), group.categories.end(),
                     [&](int a, int b) { return totals[a] > totals[b]; });
    groups.push_back(std::move(group));
  }
  return groups;
}

int64_t App::total_reclaimable() const {
  int64_t total = 0;
  for (const CatState& cat : m_cats) total += cat.reclaimable_size();
  return total;
}

int64_t App::safe_reclaimable() const {
  // This sum does not ask for an entry's verdict, unlike offered_as_safe, so it can be larger than
  // what select_all_safe would tick.
  int64_t total = 0;
  for (const CatState& cat : m_cats)
    for (const Item& item : cat.items)
      if (item.safety == Safe && !item.kept && !item.left_to_its_tool() && item.size > 0) total += item.size;
  return total;
}

int64_t App::kept_total() const {
  int64_t total = 0;
  for (const CatState& cat : m_cats) total += cat.kept_size();
  return total;
}

int64_t App::left_to_tools() const {
  int64_t total = 0;
  for (const CatState& cat : m_cats) total += cat.total_size() - cat.reclaimable_size();
  return total;
}

bool App::has_safe_to_select(const CatState& cat) const {
  return std::any_of(cat.items.begin(), cat.items.end(), [](const Item& item) { return offered_as_safe(item); });
}

int64_t App::selected_size() const {
  int64_t total = 0;
  for (const CatState& cat : m_cats)
    for (const Item& item : cat.items)
      if (item.selected && item.size > 0) total += item.size;
  return total;
}

int App::selected_count() const {
  // Entries without a size are counted too, although selected_size adds nothing for them. Three
  // ticked entries may thus stand beside the size of two.
  int count = 0;
  for (const CatState& cat : m_cats)
    for (const Item& item : cat.items)
      if (item.selected) ++count;
  return count;
}

bool App::offered_as_safe(const Item& item) {
  // An entry found by name counts as safe only once a tool is shown to have
  // made it; one whose verdict has not arrived is left alone.
  return tickable(item) && item.safety == Safe && bulk_selectable(item) && provenance::selectable_as_safe(item.verdict);
}

void App::select_all_safe(CatState& cat) {
  for (Item& item : cat.items)
    if (offered_as_safe(item)) item.selected = true;
}

bool older_than(const Item& item, int days, time_t now) {
  const time_t basis = age_basis(item);
  // An entry of unknown age (basis 0 or less) is not treated as old. The cast comes before the
  // multiplication so that a large number of days is not multiplied as int, and an entry exactly
  // at the limit does not pass.
  return basis > 0 && basis < now - static_cast<time_t>(days) * 86400;
}

int App::select_older_than(CatState& cat, int days, time_t now) {
  int ticked = 0;
  for (Item& item : cat.items) {
    // Entries already ticked are passed over, so the returned count tells how many ticks this call
    // added.
    if (offered_as_safe(item) && older_than(item, days, now) && !item.selected) {
      item.selected = true;
      ++ticked;
    }
  }
  return ticked;
}

// Copies what grouping needs out of the model, so the slow part can run without m_mutex. leftovers
// and where run in parallel: where[e] holds the category and item index of leftovers[e]. roots has
// a slot per category, left empty for those that are not Recursive.
App::ProjectRows App::project_leftovers() const {
  ProjectRows out;
  size_t count = 0;
  for (const CatState& cat : m_cats)
    if (cat.def.listing == Recursive) count += cat.items.size();
  out.leftovers.reserve(count);
  out.where.reserve(count);
  out.roots.resize(m_cats.size());
  for (size_t c = 0; c < m_cats.size(); ++c) {
    const CatState& cat = m_cats[c];
    if (cat.def.listing != Recursive) continue;
    out.roots[c] = cat.def.path;
    for (size_t i = 0; i < cat.items.size(); ++i) {
      const Item& item = cat.items[i];
      // A size of -1 stands for one not yet known, and a kept entry is passed on as not counted
      // rather than left out.
      out.leftovers.push_back({item.path, item.size_known ? item.size : -1, item.activity, !item.kept});
      out.where.emplace_back(c, i);
    }
  }
  return out;
}

void App::group_leftovers(ProjectRows& grouped, provenance::RepoCache* repos) {
  // Each projects folder is grouped on its own: a project lies in one.
  const auto root_of = [&grouped](size_t e) -> const std::string& { return grouped.roots[grouped.where[e].first]; };
  // These are views into grouped.roots, so that list may be cleared only after their last use, as
  // both exits do. Categories that share a folder yield one root.
  std::vector<std::string_view> roots;
  for (size_t e = 0; e < grouped.leftovers.size(); ++e)
    if (std::find(roots.begin(), roots.end(), root_of(e)) == roots.end()) roots.push_back(root_of(e));
  grouped.rows.clear();
  if (roots.size() == 1) {
    // One projects folder, the usual case: the leftovers as they are.
    grouped.rows = projects::group(grouped.leftovers, std::string(roots.front()), repos);
    grouped.roots = {};
    return;
  }
  for (const std::string_view root : roots) {
    std::vector<projects::Leftover> part;
    std::vector<size_t> index;  // into grouped.leftovers
    for (size_t e = 0; e < grouped.leftovers.size(); ++e)
      if (root_of(e) == root) {
        part.push_back(grouped.leftovers[e]);
        index.push_back(e);
      }
    for (projects::Project& row : projects::group(part, std::string(root), repos)) {
      // projects::group numbers entries within part, and this turns the numbers back into
      // positions in grouped.leftovers. If part was filled from leftovers 2 and 5, entry 1 becomes
      // 5.
      for (size_t& e : row.entries) e = index[e];
      grouped.rows.push_back(std::move(row));
    }
  }
  // Each root's rows arrive as a block of their own, so the joined list is ordered again, largest
  // total first and by path among equals.
  std::stable_sort(grouped.rows.begin(), grouped.rows.end(),
                   [](const projects::Project& a, const projects::Project& b) {
                     return a.total != b.total ? a.total > b.total : a.path < b.path;
                   });
  grouped.roots = {};
}

App::ProjectRows App::group_projects(provenance::RepoCache* repos) const {
  ProjectRows out = project_leftovers();
  group_leftovers(out, repos);
  return out;
}

// Copies the leftovers under m_mutex, groups them on a thread without it, then takes it again to
// put the result in place. The caller must therefore not hold m_mutex. On cancelling, a timeout or
// a thread that cannot start it returns false and m_projects stays as it was.
bool App::regroup_projects(std::shared_ptr<provenance::RepoCache> repos,
                           std::shared_ptr<const std::atomic<bool>> cancel) {
  struct Slot {
    std::mutex m;
    std::condition_variable arrived;
    bool done = false;
    ProjectRows grouped;
  };
  // Shared ownership keeps the slot alive for the detached thread when this function gives up
  // waiting and returns first.
  auto slot = std::make_shared<Slot>();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    slot->grouped = project_leftovers();
  }
  // The work trees' states are read later, for the rows in view; until then
  // a repository's row is never ticked whole.
  if (!repos) repos = std::make_shared<provenance::RepoCache>();
  try {
    std::thread([slot] {
      ProjectRows grouped;
      {
        // Nothing else reads it before this thread puts the grouping back.
        std::lock_guard<std::mutex> lock(slot->m);
        grouped = std::move(slot->grouped);
      }
      // The slot's lock is not held during the grouping, so the waiting side can still wake up and
      // check for a cancel or the deadline.
      group_leftovers(grouped, nullptr);
      std::lock_guard<std::mutex> lock(slot->m);
      slot->grouped = std::move(grouped);
      slot->done = true;
      slot->arrived.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(PROJECT_GROUPING_SECONDS);
  std::unique_lock<std::mutex> lock(slot->m);
  while (!slot->done) {
    if ((cancel && cancel->load()) || std::chrono::steady_clock::now() >= until) return false;
    // Waking at least every 50 ms bounds how late a cancel is noticed. An early wake-up does no
    // harm, as the loop tests done again.
    slot->arrived.wait_for(lock, std::chrono::milliseconds(50));
  }
  ProjectRows grouped = std::move(slot->grouped);
  // The slot's lock is released before m_mutex is taken, so this function does not hold both at
  // once.
  lock.unlock();
  std::lock_guard<std::mutex> app_lock(m_mutex);
  sort_projects(grouped.rows, m_entry_order);
  m_projects = std::move(grouped);
  m_work_tree_repos = std::move(repos);
  return true;
}

void App::ask_work_trees(std::vector<std::string> folders) {
  // One question is out at a time; further folders wait until collect_work_trees has cleared this
  // one.
  if (m_work_tree_ask || folders.empty()) return;
  auto ask = std::make_shared<WorkTreeAsk>();
  ask->folders = std::move(folders);
  std::shared_ptr<provenance::RepoCache> repos =
      m_work_tree_repos ? m_work_tree_repos : std::make_shared<provenance::RepoCache>();
  try {
    std::thread([ask, repos] {
      std::vector<projects::WorkTree> states;
      for (const std::string& folder : ask->folders) states.push_back(projects::work_tree_of(folder, *repos));
      std::lock_guard<std::mutex> lock(ask->m);
      ask->states = std::move(states);
      ask->done = true;
    }).detach();
  } catch (const std::system_error&) {
    return;  // asked again with the next frame
  }
  // Stored only after the thread has started: had it been set before a failed start, the check at
  // the top would block each later attempt.
  m_work_tree_ask = std::move(ask);
  m_work_tree_asked = std::chrono::steady_clock::now();
  arm_poll();
}

// Returns true while an answer is still awaited, and false once there is nothing left to wait for,
// be it answered, timed out or not asked.
bool App::collect_work_trees() {
  if (!m_work_tree_ask) return false;
  std::vector<projects::WorkTree> states;
  {
    std::lock_guard<std::mutex> lock(m_work_tree_ask->m);
    if (m_work_tree_ask->done) states = m_work_tree_ask->states;
  }
  const bool late = std::chrono::steady_clock::now() - m_work_tree_asked >
                    std::chrono::duration<double>(m_work_tree_seconds);
  // An empty list can only mean "not finished", because ask_work_trees refuses an empty list of
  // folders and the thread yields one state per folder.
  if (states.empty() && !late) return true;
  // A folder that does not answer is one whose state cannot be told.
  const std::vector<std::string>& folders = m_work_tree_ask->folders;
  if (states.size() != folders.size()) states.assign(folders.size(), projects::WorkTree::Unknown);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (projects::Project& row : m_projects.rows) {
      // Only rows still waiting are filled in, and they are matched by path because sorting or
      // regrouping may have moved them since the question was asked.
      if (row.work_tree != projects::WorkTree::Unasked) continue;
      const auto at = std::find(folders.begin(), folders.end(), row.path);
      if (at != folders.end()) row.work_tree = states[static_cast<size_t>(at - folders.begin())];
    }
  }
  // Makes room for the next question. A thread that is still stuck owns its own reference, so its
  // late answer goes nowhere.
  m_work_tree_ask.reset();
  m_dirty.store(true);
  return false;
}

// Finds the model entry behind a leftover, first at its remembered place and, if another path
// stands there, by searching the same category. It returns null once the entry is gone, so callers
// must check.
Item* App::project_item(size_t leftover) {
  if (leftover >= m_projects.where.size()) return nullptr;
  const auto [c, i] = m_projects.where[leftover];
  if (c >= m_cats.size()) return nullptr;
  std::vector<Item>& items = m_cats[c].items;
  const std::string& path = m_projects.leftovers[leftover].path;
  if (i < items.size() && items[i].path == path) return &items[i];
  const auto found = std::find_if(items.begin(), items.end(), [&](const Item& item) { return item.path == path; });
  return found == items.end() ? nullptr : &*found;
}

std::string App::work_tree_note(const projects::Project& project) {
  if (!project.shows_changes()) return std::string();
  return project.work_tree == projects::WorkTree::Dirty ? tr("uncommitted changes") : tr("Git could not be read");
}

bool App::project_ticked(const projects::Project& project) const {
  // The row counts as ticked when at least one entry is on offer and each one on offer is
  // selected. Missing entries and those not on offer are ignored, so a project with nothing to
  // offer gives false.
  bool any = false;
  for (size_t e : project.entries) {
    const Item* item = const_cast<App*>(this)->project_item(e);
    if (!item || !offered_as_safe(*item)) continue;
    if (!item->selected) return false;
    any = true;
  }
  return any;
}

int App::select_project(const ProjectRows& grouped, const projects::Project& project) {
  if (project.dirty()) return 0;
  int ticked = 0;
  for (size_t e : project.entries) {
    const auto [c, i] = grouped.where[e];
    if (c >= m_cats.size() || i >= m_cats[c].items.size()) continue;
    Item& item = m_cats[c].items[i];
    // The grouping may be older than the model. If the remembered place now holds another path,
    // the entry is skipped, so no unrelated entry gets ticked.
    if (item.path != grouped.leftovers[e].path) continue;
    if (offered_as_safe(item) && !item.selected) {
      item.selected = true;
      ++ticked;
    }
  }
  return ticked;
}

void App::mark_kept() {
  for (CatState& cat : m_cats)
    for (Item& item : cat.items) {
      item.kept = !keep_list::covering(item.path).empty();
      // Keeping an entry also takes it out of the selection; lifting the mark later does not bring
      // the tick back.
      if (item.kept) item.selected = false;
    }
}

void App::select_none(CatState& cat) {
  for (Item& item : cat.items) item.selected = false;
}

CatState* App::current_category() {
  return const_cast<CatState*>(static_cast<const App*>(this)->current_category());
}

const CatState* App::current_category() const {
  // Null also stands for the overview, whose selection is the empty string, and for an id that no
  // category has.
  if (m_selection.empty() || m_selection == MANUAL_SELECTION) return nullptr;
  for (const CatState& cat : m_cats)
    if (cat.def.id == m_selection) return &cat;
  return nullptr;
}

const char* entry_order_word(EntryOrder order) {
  switch (order) {
    case EntryOrder::Age:
      return "age";
    case EntryOrder::Name:
      return "name";
    case EntryOrder::Size:
      break;
  }
  return "size";
}

std::optional<EntryOrder> entry_order_from_word(const std::string& word) {
  for (const EntryOrder order : {EntryOrder::Size, EntryOrder::Age, EntryOrder::Name})
    if (word == entry_order_word(order)) return order;
  return std::nullopt;
}

time_t age_basis(const Item& item) {
  // Recorded activity outweighs both file times; without it the later of the two counts. Modified
  // at 100 and last used at 250 gives 250, and all three at 0 gives 0, which the callers read as
  // unknown.
  return item.activity > 0 ? item.activity : std::max(item.modified, item.last_used);
}

void sort_entries(std::vector<Item>& items, EntryOrder order) {
  // The path breaks ties because std::sort does not preserve the order of equal elements; entries
  // of the same size would otherwise change places from one sort to the next.
  const auto by_path = [](const Item& a, const Item& b) { return a.path < b.path; };
  switch (order) {
    case EntryOrder::Size:
      std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        return a.size != b.size ? a.size > b.size : by_path(a, b);
      });
      return;
    case EntryOrder::Age:
      std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        const time_t ta = age_basis(a), tb = age_basis(b);
        if ((ta > 0) != (tb > 0)) return ta > 0;  // unknown ages last
        return ta != tb ? ta < tb : by_path(a, b);
      });
      return;
    case EntryOrder::Name:
      std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        if (natural_less(a.name, b.name)) return true;
        // When neither name comes before the other, they count as equal and the path decides.
        if (natural_less(b.name, a.name)) return false;
        return by_path(a, b);
      });
      return;
  }
}

void sort_projects(std::vector<projects::Project>& rows, EntryOrder order) {
  const auto by_path = [](const projects::Project& a, const projects::Project& b) { return a.path < b.path; };
  switch (order) {
    case EntryOrder::Size:
      std::sort(rows.begin(), rows.end(), [&](const projects::Project& a, const projects::Project& b) {
        return a.total != b.total ? a.total > b.total : by_path(a, b);
      });
      return;
    case EntryOrder::Age:
      std::sort(rows.begin(), rows.end(), [&](const projects::Project& a, const projects::Project& b) {
        const time_t ta = a.last_activity, tb = b.last_activity;
        if ((ta > 0) != (tb > 0)) return ta > 0;  // unknown ages last
        return ta != tb ? ta < tb : by_path(a, b);
      });
      return;
    case EntryOrder::Name:
      std::sort(rows.begin(), rows.end(), [&](const projects::Project& a, const projects::Project& b) {
        if (natural_less(a.name, b.name)) return true;
        if (natural_less(b.name, a.name)) return false;
        return by_path(a, b);
      });
      return;
  }
}

void App::set_entry_order(EntryOrder order) {
  m_entry_order = order;
  for (CatState& cat : m_cats) sort_entries(cat.items, order);
  // Must follow the sorting above, which moved the entries and left the places stored in
  // m_projects.where pointing at others.
  relocate_project_entries();
  sort_projects(m_projects.rows, order);
}

void App::relocate_project_entries() {
  std::unordered_map<std::string, std::pair<size_t, size_t>> at;
  for (size_t c = 0; c < m_cats.size(); ++c)
    if (m_cats[c].def.listing == Recursive)
      for (size_t i = 0; i < m_cats[c].items.size(); ++i) at.emplace(m_cats[c].items[i].path, std::make_pair(c, i));
  // A leftover that is no longer in the model keeps its old place; project_item compares paths and
  // so does not mistake another entry for it.
  for (size_t e = 0; e < m_projects.leftovers.size() && e < m_projects.where.size(); ++e)
    if (const auto found = at.find(m_projects.leftovers[e].path); found != at.end()) m_projects.where[e] = found->second;
}

void App::recount_projects() {
  // Carries the kept marks over to the leftovers first, because retotal works from them and the
  // sort after it needs the new totals.
  for (size_t e = 0; e < m_projects.leftovers.size(); ++e)
    if (const Item* item = project_item(e)) m_projects.leftovers[e].counted = !item->kept;
  projects::retotal(m_projects.rows, m_projects.leftovers);
  // The focus names a row by its place: it follows its project to the new one.
  const auto on_row = [](Act act) {
    return act == Act::ToggleProject || act == Act::KeepProjectRow || act == Act::OpenProject;
  };
  // The path is remembered before the sort, since afterwards the same index may mean a different
  // project.
  std::string focused;
  if (m_focus.key && on_row(m_focus.key->act) && m_focus.key->index >= 0 &&
      static_cast<size_t>(m_focus.key->index) < m_projects.rows.size())
    focused = m_projects.rows[static_cast<size_t>(m_focus.key->index)].path;
  sort_projects(m_projects.rows, m_entry_order);
  if (focused.empty()) return;
  for (size_t i = 0; i < m_projects.rows.size(); ++i)
    if (m_projects.rows[i].path == focused) m_focus.key->index = static_cast<int>(i);
}

void App::ask_older_than(int category) {
  // The category is remembered here because the dialog's buttons carry just a command number.
  m_older_than_scope = category;
  std::vector<DialogButton> buttons;
  I18n& i18n = I18n::instance();
  for (size_t i = 0; i < std::size(OLDER_THAN_DAYS); ++i) {
    const int days = OLDER_THAN_DAYS[i];
    // The command number encodes the position in OLDER_THAN_DAYS, so the third choice is
    // CMD_OLDER_THAN_FIRST + 2 and not its number of days.
    buttons.push_back({CMD_OLDER_THAN_FIRST + static_cast<int>(i),
                       i18n.trnf("%s day", "%s days", days, ltr(fmt::count(days)).c_str()), false, false});
  }
  buttons.push_back({CMD_CANCEL, tr("Cancel"), false, true});
  show_dialog(tr("Older than…"),
              tr("Ticks every entry that “Safe ones” would tick and that has not changed for longer than the time "
                 "you choose. For the folders in your projects, the project's last commit or edit counts."),
              std::move(buttons));
}

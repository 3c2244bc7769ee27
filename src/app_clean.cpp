// SPDX-License-Identifier: GPL-3.0-or-later
// Cleaning: the confirmation dialog, the clean worker that deletes the
// selected entries without holding the mutex, the failed-items dialog when
// the worker is collected, and the one way a path is shown in the file
// manager.
#include <unistd.h>

#include <algorithm>
#include <set>
#include <system_error>

#include "app.h"
#include "deadline.h"
#include "deletion_guard.h"
#include "format.h"
#include "i18n.h"
#include "paths.h"
#include "provenance.h"
#include "shell_ops.h"
#include "strutil.h"

namespace {

// The confirmation names this many of the entries that go, the largest.
constexpr size_t CONFIRM_NAMED = 5;

struct Selected {
  std::string path;
  std::string manual_removal;  // empty, or the key of the reason it is left to its own tool
  provenance::State verdict;
};

void add_failure(shell_ops::DeleteResult& result, std::string path, std::string reason) {
  if (result.error.empty()) result.error = reason;
  ++result.failed_count;
  result.failed.push_back(std::move(path));
  result.failed_reasons.push_back(std::move(reason));
}

// Entries of stores that only their own tool may take apart are never handed
// to the deletion: they join its result as failures, with that reason.
void add_left_to_their_tool(const std::vector<Selected>& selected, shell_ops::DeleteResult& result) {
  for (const Selected& entry : selected) {
    if (entry.manual_removal.empty()) continue;
    add_failure(result, entry.path, tr(entry.manual_removal.c_str()));
  }
}

// The index may have changed since the scan: an entry found by name goes only
// if git still gives no reason to keep it. A repository that could be read
// then and cannot now holds the entry back too; `now` then says why.
bool held_back_by_git(const Selected& entry, provenance::Verdict& now) {
  if (entry.verdict == provenance::State::Unchecked) return false;
  now = provenance::recheck(entry.path);
  return now.state == provenance::State::Vetoed ||
         (now.state == provenance::State::Unknown && entry.verdict != provenance::State::Unknown);
}

// What the checks just before deleting found for one entry.
struct Checked {
  enum class Verdict { Delete, Protected, Kept, HeldBack, NoAnswer } verdict = Verdict::NoAnswer;
  provenance::Verdict git;  // why git holds it back
  shell_ops::Checked deletion;  // where it lies, for a deletion of that very entry
};

// The guard and git read the disk: on a thread of their own, under the time
// limit of a deletion, so that a location that does not answer holds up
// neither this clean nor the window. That thread may outlive the clean and
// the App, so it owns what it reads and leaves the translating to the clean.
Checked check_before_deleting(const Selected& entry, double seconds, const std::atomic<bool>* stop) {
  return deadline::run<Checked>(
      seconds, Checked{},
      [entry] {
        Checked c;
        if (const char* key = deletion_guard::reason_key(entry.path)) {
          c.verdict = key == deletion_guard::KEPT_BY_YOU ? Checked::Verdict::Kept : Checked::Verdict::Protected;
        } else if (held_back_by_git(entry, c.git)) {
          c.verdict = Checked::Verdict::HeldBack;
        } else {
          c.verdict = Checked::Verdict::Delete;
          c.deletion = shell_ops::check(entry.path);
        }
        return c;
      },
      stop);
}

// Moves the failures for something kept out of result, counting them into kept.
void take_out_kept(shell_ops::DeleteResult& result, int& kept) {
  const std::string reason = tr(deletion_guard::KEPT_BY_YOU);
  shell_ops::DeleteResult rest;
  rest.deleted = std::move(result.deleted);
  rest.freed = result.freed;
  for (size_t k = 0; k < result.failed.size(); ++k) {
    const std::string& why = k < result.failed_reasons.size() ? result.failed_reasons[k] : result.error;
    if (why == reason)
      ++kept;
    else
      add_failure(rest, std::move(result.failed[k]), why);
  }
  result = std::move(rest);
}

}  // namespace

void App::confirm_clean() {
  // The question names only what the clean will delete: entries left to
  // their own tools are listed for removal by hand, never deleted.
  int count = 0;
  int64_t size = 0;
  bool any_left_to_a_tool = false;
  struct Going {
    std::string name;
    int64_t size;
  };
  std::vector<Going> going;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const CatState& cat : m_cats)
      for (const Item& item : cat.items) {
        if (!item.selected) continue;
        if (!cat.def.manual_removal.empty()) {
          any_left_to_a_tool = true;
          continue;
        }
        ++count;
        if (item.size > 0) size += item.size;
        going.push_back({item.name, item.size_known ? item.size : -1});
      }
  }
  if (count == 0) {
    // Nothing would be deleted, so there is nothing to confirm; the clean
    // still lists those entries with the command that removes them.
    if (any_left_to_a_tool) start_clean();
    return;
  }
  I18n& i18n = I18n::instance();
  std::string message =
      i18n.trnf("%s item · %s", "%s items · %s", count, ltr(fmt::count(count)).c_str(), ltr(fmt::bytes(size)).c_str());
  // What goes, the largest first; the rest as a count.
  std::stable_sort(going.begin(), going.end(), [](const Going& a, const Going& b) { return a.size > b.size; });
  const size_t named = std::min(going.size(), CONFIRM_NAMED);
  for (size_t i = 0; i < named; ++i) {
    message += "\n\u2022 " + ltr(going[i].name);
    if (going[i].size >= 0) message += "  " + ltr(fmt::bytes(going[i].size));
  }
  if (going.size() > named) {
    const int64_t rest = static_cast<int64_t>(going.size() - named);
    message += "\n" + i18n.trnf("and %s more", "and %s more", rest, ltr(fmt::count(rest)).c_str());
  }
  message += "\n\n";
  message += tr("This cannot be undone. Caches and build folders are recreated by their tools; anything marked "
                "Risky is not.");
  show_dialog(tr("Delete permanently?"), message,
              {{CMD_CLEAN_CONFIRM, tr("Delete permanently"), true, false}, {CMD_CANCEL, tr("Cancel"), false, true}});
}

void App::start_clean() {
  // A scan still runs, or a finished worker waits for the poll tick.
  if (m_worker.joinable()) return;
  m_clean_rtl = m_rtl;
  m_cleaning = true;
  m_worker_running = true;
  try {
    m_worker = std::thread([this] {
      do_clean();
      m_worker_running = false;
    });
    arm_poll();
  } catch (const std::system_error&) {
    // No thread, no clean: nothing was touched.
    m_worker_running = false;
    m_cleaning = false;
  }
}

void App::do_clean() {
  be_nice();

  std::vector<Selected> selected;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const CatState& cat : m_cats)
      for (const Item& item : cat.items)
        if (item.selected) selected.push_back({item.path, cat.def.manual_removal, item.verdict.state});
  }
  // Nothing here waits on the disk without a time limit, so the clean always
  // ends, and soon after the window closes.
  // Every entry is checked before the first is deleted: a folder swapped
  // while an earlier entry goes is then not the one checked, and stays.
  std::vector<shell_ops::Checked> paths;
  std::vector<std::string> unanswered;
  std::vector<std::string> held, held_reasons;
  bool any_left_to_a_tool = false;
  int kept = 0;
  for (const Selected& entry : selected) {
    if (!entry.manual_removal.empty()) {
      any_left_to_a_tool = true;
      continue;
    }
    if (m_quitting) break;
    Checked c = check_before_deleting(entry, m_delete_seconds, &m_quitting);
    switch (c.verdict) {
      case Checked::Verdict::Delete:
        paths.push_back(std::move(c.deletion));
        break;
      case Checked::Verdict::Protected:
        break;
      case Checked::Verdict::Kept:
        ++kept;
        break;
      case Checked::Verdict::HeldBack:
        held.push_back(entry.path);
        held_reasons.push_back(provenance::describe(c.git));
        break;
      case Checked::Verdict::NoAnswer:
        unanswered.push_back(entry.path);
        break;
    }
  }
  if (paths.empty() && unanswered.empty() && !any_left_to_a_tool && held.empty() && kept == 0) return;

  shell_ops::DeleteResult result;
  if (!paths.empty()) result = shell_ops::delete_permanently(paths, m_delete_seconds, &m_quitting);
  // What the user keeps stays, and is nothing to remove by hand: the walk
  // may still have met a kept folder under another name.
  take_out_kept(result, kept);
  for (std::string& path : unanswered) add_failure(result, std::move(path), tr(shell_ops::NO_ANSWER));
  add_left_to_their_tool(selected, result);
  for (size_t k = 0; k < held.size(); ++k) add_failure(result, std::move(held[k]), std::move(held_reasons[k]));

  {
    std::lock_guard<std::mutex> lock(m_mutex);
    apply_deletion(result.deleted);
    m_last_freed = result.freed;
    if (result.failed_count > 0) {
      m_status_message = result.error;
      m_status_failed = true;
      m_failed_paths = result.failed;
      for (size_t k = 0; k < result.failed.size(); ++k) {
        const std::string& path = result.failed[k];
        const std::string& reason = k < result.failed_reasons.size() ? result.failed_reasons[k] : result.error;
        if (std::any_of(m_manual.begin(), m_manual.end(), [&](const Item& it) { return it.path == path; })) continue;
        bool found = false;
        for (const CatState& cat : m_cats) {
          for (const Item& item : cat.items) {
            if (item.path != path) continue;
            Item manual = item;
            manual.detail = reason;
            manual.selected = false;
            m_manual.push_back(std::move(manual));
            found = true;
            break;
          }
          if (found) break;
        }
      }
      m_failed_dialog_pending = true;
    } else if (!result.deleted.empty()) {
      // Not ltr(): every frame rewrites m_rtl, so the clean thread uses the
      // direction captured when the clean started.
      m_status_message =
          I18n::instance().trf("%s freed", isolate_ltr(fmt::bytes(result.freed), m_clean_rtl).c_str());
      m_status_failed = false;
    } else if (kept > 0) {
      m_status_message = tr(deletion_guard::KEPT_BY_YOU);
      m_status_failed = true;
    }
  }
  m_dirty = true;
}

void App::apply_deletion(const std::vector<std::string>& deleted) {
  if (deleted.empty()) return;
  const std::set<std::string> gone(deleted.begin(), deleted.end());
  for (CatState& cat : m_cats) std::erase_if(cat.items, [&](const Item& item) { return gone.count(item.path) > 0; });
}

void App::show_failed_items_dialog() {
  std::vector<std::string> failed;
  bool pending = false;
  int64_t left_to_a_tool = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    failed = m_failed_paths;
    pending = m_failed_dialog_pending;
    m_failed_dialog_pending = false;
    const std::set<std::string> failed_set(failed.begin(), failed.end());
    for (const CatState& cat : m_cats)
      if (!cat.def.manual_removal.empty())
        for (const Item& item : cat.items) left_to_a_tool += static_cast<int64_t>(failed_set.count(item.path));
  }
  if (!pending || failed.empty()) return;
  const int64_t count = static_cast<int64_t>(failed.size());
  const int64_t for_the_file_manager = count - left_to_a_tool;
  std::string message = I18n::instance().trnf("%s item could not be deleted here.",
                                              "%s items could not be deleted here.", count, ltr(fmt::count(count)).c_str());
  // A file manager would take a container store apart half-way: it is
  // offered only for the rest.
  if (for_the_file_manager > 0) {
    message += "\n";
    message += trn("Your file manager can remove it — it runs outside this app's restrictions. One click opens the "
                   "location.",
                   "Your file manager can remove them — it runs outside this app's restrictions. One click opens "
                   "the location.",
                   for_the_file_manager);
  }
  if (left_to_a_tool > 0) {
    message += "\n";
    message += tr("Container storage is removed only by its own tool: the list names the command.");
  }
  show_dialog(tr("Could not delete everything"), message,
              {{CMD_SHOW_MANUAL, tr("Show the list"), false, false}, {CMD_CANCEL, tr("Close"), false, true}});
}

void App::reveal_or_explain(const std::string& path) {
  if (shell_ops::reveal_in_file_manager(path)) return;
  std::string message = tr("No file manager answered. The folder is here:");
  message += "\n\n";
  message += ltr(su::printable(home_as_tilde(path, real_home())));
  show_dialog(tr("Could not open the file manager"), message, {{CMD_CANCEL, tr("Close"), false, true}});
}

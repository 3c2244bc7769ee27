// SPDX-License-Identifier: GPL-3.0-or-later
// Cleaning: the confirmation dialog, the clean worker that deletes the
// selected entries without holding the mutex, the failed-items dialog when
// the worker is collected, and the one way a path is shown in the file
// manager.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "app.h"
#include "crash_handler.h"
#include "deadline.h"
#include "deletion_guard.h"
#include "format.h"
#include "i18n.h"
#include "paths.h"
#include "provenance.h"
#include "scanner.h"
#include "shell_ops.h"
#include "strutil.h"
#include "tool_removal.h"

namespace {

// The confirmation names this many of the entries that go, the largest.
constexpr size_t CONFIRM_NAMED = 5;

struct Selected {
  std::string path;
  provenance::State verdict;
  std::vector<std::string> removal;  // Item::removal
  int64_t size = -1;                 // as listed; what the tool's removal frees
};

// Runs the tool that removes entry and tells whether the entry is gone;
// when not, reason says why in the tool's own words where it gave any. The
// reason is shown through su::printable, which would spell out isolation
// marks: it carries none.
bool removed_by_its_tool(const Selected& entry, double seconds, const std::atomic<bool>* stop, std::string& reason) {
  const tool_removal::Outcome confirmed = tool_removal::ollama_confirms(entry.removal, to_scan_path(entry.path), seconds, stop);
  if (confirmed.kind != tool_removal::Outcome::Kind::Done) {
    reason = tool_removal::reason(confirmed, su::basename_of(entry.removal.front()));
    return false;
  }
  const tool_removal::Outcome outcome = tool_removal::run(entry.removal, seconds, stop);
  struct stat st;
  if (::lstat(to_scan_path(entry.path).c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return true;
  reason = tool_removal::reason(outcome, su::basename_of(entry.removal.front()));
  return false;
}

void add_failure(shell_ops::DeleteResult& result, std::string path, std::string reason, shell_ops::Failure failure) {
  if (result.error.empty()) result.error = reason;
  ++result.failed_count;
  result.failed.push_back(std::move(path));
  result.failed_reasons.push_back(std::move(reason));
  result.failures.push_back(std::move(failure));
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
        const deletion_guard::Refusal refusal = deletion_guard::refusal(entry.path);
        if (refusal == deletion_guard::Refusal::KeptByYou) {
          c.verdict = Checked::Verdict::Kept;
        } else if (refusal != deletion_guard::Refusal::None) {
          c.verdict = Checked::Verdict::Protected;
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

// Moves the failures for something kept out of result, counting them into
// kept: what the user keeps stays, and is nothing to remove by hand.
void take_out_kept(shell_ops::DeleteResult& result, int& kept) {
  shell_ops::DeleteResult rest;
  rest.deleted = std::move(result.deleted);
  rest.freed = result.freed;
  for (size_t k = 0; k < result.failed.size(); ++k) {
    const shell_ops::Failure failure = k < result.failures.size() ? result.failures[k] : shell_ops::Failure{};
    if (failure.cause == shell_ops::Cause::Refused && failure.refusal == deletion_guard::Refusal::KeptByYou) {
      ++kept;
      continue;
    }
    const std::string& why = k < result.failed_reasons.size() ? result.failed_reasons[k] : result.error;
    add_failure(rest, std::move(result.failed[k]), why, failure);
  }
  result = std::move(rest);
}

// An entry measured again after a clean: gone, or what is left of it. The
// walk runs under the time limit of a measurement; one that does not end
// leaves the size unknown.
struct Remeasured {
  bool answered = false;
  bool gone = false;
  int64_t bytes = 0;
  time_t modified = 0;
};

Remeasured measure_again(const std::string& path, double seconds, std::shared_ptr<const std::atomic<bool>> cancel,
                         const std::atomic<bool>* stop) {
  return deadline::run<Remeasured>(
      seconds, Remeasured{},
      [path, cancel] {
        Remeasured r;
        r.answered = true;
        struct stat st;
        if (::lstat(to_scan_path(path).c_str(), &st) != 0) {
          r.gone = errno == ENOENT || errno == ENOTDIR;
          r.answered = r.gone;
          return r;
        }
        const scanner::Measure m = scanner::measure(to_scan_path(path), cancel.get());
        r.answered = !cancel->load();
        r.bytes = m.bytes;
        r.modified = std::max<time_t>(st.st_mtime, m.newest_mtime);
        return r;
      },
      stop);
}

// The command that removes what a failure left, where one can be given: the
// tool's own for its store, an administrator's for another user's files.
std::string fix_command_for(const Item& item, const shell_ops::Failure& failure) {
  if (item.left_to_its_tool()) return item.extras().tool_command;
  if (failure.cause == shell_ops::Cause::NoPermission && !failure.owner.empty())
    return "sudo rm -r -- " + CrashHandler::shell_quote(item.path);
  return {};
}

}  // namespace

std::vector<const Item*> App::selected_for_clean() const {
  std::vector<const Item*> going;
  for (const CatState& cat : m_cats)
    for (const Item& item : cat.items)
      if (item.selected && !item.left_to_its_tool()) going.push_back(&item);
  return going;
}

void App::confirm_clean() {
  int count = 0;
  int64_t size = 0;
  struct Going {
    std::string name, path;
    int64_t size;
  };
  std::vector<Going> going;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Item* item : selected_for_clean()) {
      going.push_back({item->name, item->path, item->size_known ? item->size : -1});
      ++count;
      if (item->size > 0) size += item->size;
    }
  }
  if (count == 0) return;
  I18n& i18n = I18n::instance();
  std::string message = i18n.trnf("%s item · %s", "%s items · %s", count, ltr(fmt::count(count)).c_str(),
                                  ltr(fmt::bytes(size)).c_str());
  // What goes, the largest first; the rest as a count.
  std::stable_sort(going.begin(), going.end(), [](const Going& a, const Going& b) { return a.size > b.size; });
  const size_t named = std::min(going.size(), CONFIRM_NAMED);
  for (size_t i = 0; i < named; ++i) {
    // Several node_modules read alike: a name shown twice says whose it is.
    const auto alike = [&](const Going& other) { return &other != &going[i] && other.name == going[i].name; };
    const bool repeated = std::any_of(going.begin(), going.begin() + static_cast<std::ptrdiff_t>(named), alike);
    const std::string name =
        repeated ? su::basename_of(su::parent_of(going[i].path)) + "/" + going[i].name : going[i].name;
    message += "\n\u2022 " + own_direction(su::printable(name));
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
      // What was deleted leaves its project's row.
      regroup_projects(nullptr, m_cancel);
      m_dirty.store(true);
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
    for (const Item* item : selected_for_clean())
      selected.push_back({item->path, item->verdict.state, item->extras().removal, item->size_known ? item->size : -1});
  }
  // Nothing here waits on the disk without a time limit, so the clean always
  // ends, and soon after the window closes.
  // Every entry is checked before the first is deleted: a folder swapped
  // while an earlier entry goes is then not the one checked, and stays.
  std::vector<shell_ops::Checked> paths;
  std::vector<const Selected*> by_tool;
  std::vector<std::string> unanswered;
  std::vector<std::string> held, held_reasons;
  int kept = 0;
  for (const Selected& entry : selected) {
    if (m_quitting) break;
    Checked c = check_before_deleting(entry, m_delete_seconds, &m_quitting);
    switch (c.verdict) {
      case Checked::Verdict::Delete:
        if (entry.removal.empty())
          paths.push_back(std::move(c.deletion));
        else
          by_tool.push_back(&entry);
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
  if (selected.empty()) return;

  shell_ops::DeleteResult result;
  if (!paths.empty()) result = shell_ops::delete_permanently(paths, m_delete_seconds, &m_quitting);
  // The walk may still have met a kept folder under another name.
  take_out_kept(result, kept);
  // What its tool removes keeps its size until the tool has removed it: the
  // path listed is only the tool's record of it.
  std::unordered_map<std::string, Remeasured> left;
  std::unordered_map<std::string, std::string> tool_commands;
  for (const Selected* entry : by_tool) {
    if (m_quitting) break;
    std::string reason;
    if (removed_by_its_tool(*entry, m_delete_seconds, &m_quitting, reason)) {
      result.deleted.push_back(entry->path);
      if (entry->size > 0) result.freed += entry->size;
      continue;
    }
    add_failure(result, entry->path, std::move(reason), {shell_ops::Cause::Other, {}, {}, {}});
    left.emplace(entry->path, Remeasured{entry->size >= 0, false, std::max<int64_t>(entry->size, 0), 0});
    tool_commands.emplace(entry->path, tool_removal::command_line(entry->removal));
  }
  for (std::string& path : unanswered)
    add_failure(result, std::move(path), tr(shell_ops::NO_ANSWER), {shell_ops::Cause::NoAnswer, {}, {}, {}});
  for (size_t k = 0; k < held.size(); ++k)
    add_failure(result, std::move(held[k]), std::move(held_reasons[k]), {shell_ops::Cause::HeldBack, {}, {}, {}});
  // A selected entry the guard refuses is not a failure of the deletion:
  // it stays in its category, unticked, and nothing is said.

  // Everything that was selected and is not known to be gone is measured
  // again, so that the model shows what is really left.
  // One that did not answer is not asked again: its size stays unknown.
  std::set<std::string> gone(result.deleted.begin(), result.deleted.end());
  for (size_t k = 0; k < result.failures.size() && k < result.failed.size(); ++k)
    if (result.failures[k].cause == shell_ops::Cause::NoAnswer) left.emplace(result.failed[k], Remeasured{});
  for (const Selected& entry : selected) {
    if (gone.count(entry.path) || left.count(entry.path)) continue;
    if (m_quitting) break;
    const Remeasured r = measure_again(entry.path, m_scan_options.measure_seconds, m_cancel, &m_quitting);
    if (r.gone)
      gone.insert(entry.path);
    else
      left.emplace(entry.path, r);
  }
  int64_t remaining = 0;
  bool remaining_known = true;
  for (const std::string& path : result.failed) {
    const auto it = left.find(path);
    if (it != left.end() && it->second.answered)
      remaining += it->second.bytes;
    else
      remaining_known = false;
  }

  {
    std::lock_guard<std::mutex> lock(m_mutex);
    apply_deletion(std::vector<std::string>(gone.begin(), gone.end()));
    std::set<std::string> was_selected;
    for (const Selected& entry : selected) was_selected.insert(entry.path);
    for (CatState& cat : m_cats) {
      bool resized = false;
      for (Item& item : cat.items) {
        if (!was_selected.count(item.path)) continue;
        item.selected = false;
        const auto it = left.find(item.path);
        if (it == left.end()) continue;
        resized = true;
        item.size_known = it->second.answered;
        item.size = it->second.answered ? it->second.bytes : -1;
        if (it->second.answered && it->second.modified > 0) item.modified = it->second.modified;
      }
      // Largest first, unmeasured last, as a scan sorts them.
      if (resized)
        std::stable_sort(cat.items.begin(), cat.items.end(),
                         [](const Item& a, const Item& b) { return a.size > b.size; });
    }
    m_last_freed = result.freed;
    // Not ltr(): every frame rewrites m_rtl, so the clean thread uses the
    // direction captured when the clean started.
    const std::string freed = isolate_ltr(fmt::bytes(result.freed), m_clean_rtl);
    if (result.failed_count > 0) {
      // Of what did not answer nothing can be told.
      const std::string left_over =
          remaining_known || remaining > 0 ? isolate_ltr(fmt::bytes(remaining), m_clean_rtl) : "\u2026";
      m_status_message = I18n::instance().trf("%s freed, %s could not be deleted", freed.c_str(), left_over.c_str());
      m_status_failed = true;
      m_failed_paths = result.failed;
      for (size_t k = 0; k < result.failed.size(); ++k) {
        const std::string& path = result.failed[k];
        const std::string& reason = k < result.failed_reasons.size() ? result.failed_reasons[k] : result.error;
        const shell_ops::Failure failure = k < result.failures.size() ? result.failures[k] : shell_ops::Failure{};
        Item* model = nullptr;
        for (CatState& cat : m_cats) {
          for (Item& item : cat.items)
            if (item.path == path) {
              model = &item;
              break;
            }
          if (model) break;
        }
        if (!model) continue;
        Item manual = *model;
        manual.set_extras().detail = reason;
        manual.selected = false;
        manual.set_extras().failure = failure;
        // What its tool did not remove is left to it, with its command.
        if (const auto command = tool_commands.find(path); command != tool_commands.end()) {
          manual.set_extras().tool_command = command->second;
          manual.set_extras().removal.clear();
        }
        manual.set_extras().fix_command = fix_command_for(manual, failure);
        // A second clean that fails again tells the newer reason and size.
        const auto known = std::find_if(m_manual.begin(), m_manual.end(), [&](const Item& it) { return it.path == path; });
        if (known != m_manual.end())
          *known = std::move(manual);
        else
          m_manual.push_back(std::move(manual));
      }
      m_failed_dialog_pending = true;
    } else if (!result.deleted.empty()) {
      m_status_message = I18n::instance().trf("%s freed", freed.c_str());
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

App::ManualKinds App::manual_kinds(const std::vector<std::string>& paths) const {
  ManualKinds kinds;
  for (const Item& item : m_manual) {
    if (!paths.empty() && std::find(paths.begin(), paths.end(), item.path) == paths.end()) continue;
    if (item.extras().failure.cause == shell_ops::Cause::Sandbox)
      ++kinds.sandbox;
    else if (item.left_to_its_tool())
      ++kinds.tool;
    else if (!item.extras().fix_command.empty())
      ++kinds.administrator;
    else
      ++kinds.other;
  }
  return kinds;
}

void App::show_failed_items_dialog() {
  std::vector<std::string> failed;
  bool pending = false;
  std::string summary;
  ManualKinds kinds;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    failed = m_failed_paths;
    pending = m_failed_dialog_pending;
    m_failed_dialog_pending = false;
    summary = m_status_message;
    kinds = manual_kinds(failed);
  }
  if (!pending || failed.empty()) return;
  const int64_t count = static_cast<int64_t>(failed.size());
  std::string message = summary;
  message += "\n";
  message += I18n::instance().trnf("%s item could not be deleted here.", "%s items could not be deleted here.", count,
                                   ltr(fmt::count(count)).c_str());
  // Each kind of failure is told what is true of it: the file manager only
  // where the sandbox was in the way, for nothing else can it do better.
  if (kinds.sandbox) {
    message += "\n";
    message += trn("Your file manager can remove it — it runs outside this app's restrictions. One click opens the "
                   "location.",
                   "Your file manager can remove them — it runs outside this app's restrictions. One click opens "
                   "the location.",
                   kinds.sandbox);
  }
  if (kinds.administrator) {
    message += "\n";
    message += tr("Files of another user: only an administrator can remove them. The list has the command.");
  }
  if (kinds.tool) {
    message += "\n";
    message += tr("What only its own tool removes is left to it: the list names the command.");
  }
  if (kinds.other) {
    message += "\n";
    message += tr("The list says what stopped each one.");
  }
  show_dialog(tr("Could not delete everything"), message,
              {{CMD_SHOW_MANUAL, tr("Show the list"), false, false}, {CMD_CANCEL, tr("Close"), false, true}}, true);
}

void App::copy_to_clipboard(const std::string& text) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return;
  GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_text(clipboard, text.c_str(), static_cast<gint>(text.size()));
}

void App::reveal_or_explain(const std::string& path) {
  if (shell_ops::reveal_in_file_manager(path)) return;
  std::string message = tr("No file manager answered. The folder is here:");
  message += "\n\n";
  message += ltr(su::printable(home_as_tilde(path, real_home())));
  show_dialog(tr("Could not open the file manager"), message, {{CMD_CANCEL, tr("Close"), false, true}}, true);
}

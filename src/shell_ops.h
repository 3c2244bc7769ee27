// SPDX-License-Identifier: GPL-3.0-or-later
// Operations that leave the program: permanent deletion (shell_ops.cpp, part
// of the core library), and the hand-off to the desktop — the file manager,
// links, the folder chooser (shell_ops_desktop.cpp, D-Bus and GTK).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "deletion_guard.h"
#include "i18n.h"

typedef struct _GtkWindow GtkWindow;

namespace shell_ops {

// Why a path stayed, as the deletion itself found it.
enum class Cause : int {
  None = 0,
  Refused,             // the deletion guard refused it; `refusal` says why
  Sandbox,             // the sandbox this app runs in may not change it
  NoPermission,        // the system refused; `owner` names another user who owns what blocked
  ReadOnlyFileSystem,  // what blocked lies on a file system mounted read-only
  NoAnswer,            // the location stopped answering
  OtherFileSystem,     // a file system is mounted inside it, and is left alone
  InUse,               // the system reports it busy
  Changed,             // its folder or the entry is no longer the one checked
  LeftToTool,          // only its own tool may take it apart; never handed to the deletion
  HeldBack,            // git holds it back; the caller words it
  Other,
};

struct Failure {
  Cause cause = Cause::None;
  deletion_guard::Refusal refusal = deletion_guard::Refusal::None;
  // The first path that could not be removed or entered, when that is not
  // the item itself; empty otherwise.
  std::string blocking;
  // The name of the user who owns what blocked, when that is not the user
  // this app runs as; empty otherwise.
  std::string owner;
};

// The translated text of a failure, for the reason pill and the status line.
std::string describe(const Failure& failure);

struct DeleteResult {
  std::vector<std::string> deleted;  // gone afterwards, in input order
  std::string error;                 // translated reason of the first failure
  int failed_count = 0;
  std::vector<std::string> failed;          // not deleted, in input order
  std::vector<std::string> failed_reasons;  // translated, parallel to failed
  std::vector<Failure> failures;            // parallel to failed
  // Disk space given back, in allocated bytes: every directory removed and
  // every file whose last link went. Less than the measured sizes when files
  // have links outside what was deleted, and counting what a partly failed
  // item lost as well.
  int64_t freed = 0;
};

// The reason, to be passed through tr(), of a path whose location stopped
// answering.
inline constexpr const char* NO_ANSWER = tr_noop("The location did not answer");

// How long deleting one path may go without a single file-system call
// returning before it is abandoned as not answering.
inline constexpr double DELETE_SECONDS = 45.0;

// The reason, to be passed through tr(), of a path whose folder is no longer
// the one that was checked: a link or another folder in its place.
inline constexpr const char* CHANGED = tr_noop("The folder changed since it was checked");

// One folder as the file system knows it.
struct FolderIdentity {
  uint64_t dev = 0;
  uint64_t ino = 0;
  bool operator==(const FolderIdentity&) const = default;
};

// What was judged of one path when its deletion was confirmed: where it
// really lies, and the identity of every folder on the way there, so that
// the deletion removes that entry or nothing.
struct Checked {
  std::string path;
  Failure failure;                     // cause None when it may go; else why not
  std::string real_folder;             // its folder, without links, as the program opens it
  std::string name;                    // its entry there
  std::vector<FolderIdentity> chain;   // "/" first, down to real_folder
  bool entry_found = false;            // whether the entry existed
  FolderIdentity entry;                // its identity then
};

// Judges path now and records what it found. Reads the disk: call it under
// a time limit, once the user has confirmed, before anything is deleted.
Checked check(const std::string& path);

// Removes each path for good. Every path passes the deletion guard here,
// whatever the caller checked; one failure never stops the others. A path
// whose deletion makes no progress for seconds_per_path (a dead network
// mount on the way) is abandoned where it stands and fails with "The
// location did not answer"; what went before stays gone and counts as
// freed, and nothing of it is tried again. Once `stop` is raised, the path
// in hand is still deleted whole while it keeps moving (a second without an
// answer abandons it) and the paths not begun are left out of the result.
// The waits happen on the calling thread, the file-system calls on threads
// of their own.
DeleteResult delete_permanently(const std::vector<std::string>& paths, double seconds_per_path = DELETE_SECONDS,
                                const std::atomic<bool>* stop = nullptr);
// The same for paths checked beforehand: each is reached again from the root
// through the very folders that were checked, never through a link; a path
// whose folders are no longer those fails with "The folder changed since it
// was checked", and so does an entry that is no longer the one checked.
DeleteResult delete_permanently(const std::vector<Checked>& checked, double seconds_per_path = DELETE_SECONDS,
                                const std::atomic<bool>* stop = nullptr);
// Null when delete_permanently would go on to remove path; otherwise the
// English key of the reason it would refuse it. Changes nothing.
const char* refusal_key(const std::string& path);

// Main thread only. True when a file manager or the URI handler took it.
bool reveal_in_file_manager(const std::string& path);
std::string detect_file_manager();
void open_url(const std::string& url);
// The chosen folder, or empty when the user cancelled.
std::string pick_folder(GtkWindow* parent);

}  // namespace shell_ops

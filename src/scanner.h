// SPDX-License-Identifier: GPL-3.0-or-later
// Listing a category's entries and measuring directory trees in allocated
// bytes, hard links counted once per entry and links never followed; the
// guarded forms give up after a time limit without blocking the caller.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "catalog.h"
#include "rare_fields.h"
#include "versions_in_use.h"

// What a listed entry that is an installed version may say of its use.
struct ScannedVersion {
  in_use::Reason in_use;  // why this one is in use
  // The virtual environments made on this version, by name; for an entry
  // that is an environment itself, its own name.
  std::vector<std::string> environments;
};

struct ScannedInfo {
  std::string path;  // display path of the entry
  std::string name;
  time_t modified = 0;
  SafetyLevel safety = Safe;  // the category's level, or its child rule's
  // Found by the project search: the second line names the folder holding
  // it, the project, rather than the entry itself.
  bool shows_its_folder = false;
  RareFields<ScannedVersion> version{};  // rows of installed versions
  // When 0 or more, the bytes deleting the entry frees, known from the
  // listing (a model without the parts other models share); its
  // measurement then only says when it is done.
  int64_t bytes = -1;
};

namespace scanner {

struct Measure {
  int64_t bytes = 0;
  time_t newest_mtime = 0;
  // The newest access time of a regular file in the tree. Meaningful only
  // where access_times_kept says the file system records them.
  time_t newest_atime = 0;
};

// Whether the file system holding `scan_path` records when files are read:
// not when it is mounted noatime or read-only. (relatime records a read at
// least once a day.)
bool access_times_kept(const std::string& scan_path);

// The walks test the cancel flag after every directory entry and return what
// they had; a null flag never cancels.
Measure measure(const std::string& path, const std::atomic<bool>* cancel);
int64_t size(const std::string& path, const std::atomic<bool>* cancel);
// The bytes of what a link the project search found (a Finds-links row's)
// points to, or -1 where those bytes, or some of them, are the home's or
// another row's to count (Bazel's output base in ~/.cache/bazel, or a folder
// holding the home): then only the link is shown.
int64_t linked_bytes(const CategoryDef& def, const std::string& link_scan_path, const std::atomic<bool>* cancel);
// A row of installed versions learns which are in use from the project
// pins of the scan (walked here when null).
std::vector<ScannedInfo> list(const CategoryDef& def, const std::atomic<bool>* cancel,
                              in_use::ProjectPins* pins = nullptr);

// Run the walk on a thread of its own and return the fallback (a zero Measure,
// an empty list) when it has not finished within the limit, or as soon as the
// cancel flag is raised. An abandoned walk goes on until it finishes or sees
// the flag, so the flag must outlive it: the raw-pointer forms are for flags
// that live as long as the process; the shared forms keep the flag alive for
// as long as any walk started with it runs.
Measure measure_guarded(const std::string& path, double timeout_seconds, const std::atomic<bool>* cancel);
int64_t size_guarded(const std::string& path, double timeout_seconds, const std::atomic<bool>* cancel);
std::vector<ScannedInfo> list_guarded(const CategoryDef& def, double timeout_seconds,
                                      const std::atomic<bool>* cancel);
Measure measure_guarded(const std::string& path, double timeout_seconds,
                        std::shared_ptr<const std::atomic<bool>> cancel);
int64_t size_guarded(const std::string& path, double timeout_seconds,
                     std::shared_ptr<const std::atomic<bool>> cancel);
std::vector<ScannedInfo> list_guarded(const CategoryDef& def, double timeout_seconds,
                                      std::shared_ptr<const std::atomic<bool>> cancel);

// Called by every walk with each name it reads (never "." or ".."), before
// examining it. Lets tests stall a walk on a chosen entry or change the tree
// under it; null, the default, calls nothing.
using EntryProbe = void (*)(const char* name);
void set_entry_probe(EntryProbe probe);

}  // namespace scanner

// SPDX-License-Identifier: GPL-3.0-or-later
// Projects as the user thinks of them: the leftovers the project search
// found, gathered under the project folder each one belongs to, so that an
// abandoned project's node_modules, build and .venv show as one row with one
// total instead of three entries in three categories.
//
// A leftover's project is the nearest folder above it that is the root of a
// git repository or holds a project manifest (package.json, Cargo.toml,
// build.gradle, ...); the projects folder itself never is one. A leftover
// whose project cannot be named belongs to no row and stays in its category
// only. A leftover lying inside another one is not counted again, so no byte
// is in two rows nor twice in one.
//
// Threads: group() reads the disk (the manifests, and git for the state of
// each work tree): call it off the main thread. It keeps no state.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "provenance.h"

namespace projects {

// Whether the folder `dir` (a scan path) holds a file that makes it a
// project: a manifest of a build or dependency tool.
bool holds_manifest(const std::string& dir);

// The project folder of the leftover at `leftover` (a display path): the
// nearest folder above it, and below `root` (the projects folder), that holds
// a ".git" or a manifest. Empty when there is none.
std::string folder_of(const std::string& leftover, const std::string& root);

struct Leftover {
  std::string path;     // display path
  int64_t bytes = -1;   // -1: not measured
  time_t activity = 0;  // when its project was last worked on; 0: not known
  bool counted = true;  // false: listed with its project, but not in its total (kept by the user)
  // The name the project search found it by ("node_modules").
  std::string_view kind() const { return std::string_view(path).substr(path.rfind('/') + 1); }
};

// Whether a project's git work tree has uncommitted changes.
enum class WorkTree {
  NoRepository,  // the project folder is not a repository's root
  Clean,
  Dirty,    // changed, staged or untracked files
  Unknown,  // git could not be read
  Unasked,  // the folder is a repository's root whose state has not been read yet
};

// The state of the work tree whose root is the project folder `folder` (a
// display path): NoRepository when it is no repository's root. Reads the
// disk.
WorkTree work_tree_of(const std::string& folder, provenance::RepoCache& repos);

struct Project {
  std::string path;  // display path of the project folder
  std::string name;  // its last component
  int64_t total = 0;           // the measured bytes of its counted leftovers
  int64_t kept = 0;            // the measured bytes of those the user keeps, shown apart
  time_t last_activity = 0;    // the newest activity of its leftovers; 0: not known
  WorkTree work_tree = WorkTree::NoRepository;
  std::vector<std::string> kinds;  // the kinds found, sorted, each once
  std::vector<size_t> entries;     // indices into the leftovers given, in their order
  // Uncommitted work, or no way to tell (yet): never selected as a whole.
  bool dirty() const { return work_tree != WorkTree::NoRepository && work_tree != WorkTree::Clean; }
  // What the row says of it: uncommitted work, or a work tree git cannot read.
  bool shows_changes() const { return work_tree == WorkTree::Dirty || work_tree == WorkTree::Unknown; }
};

// The projects of these leftovers, largest first (then by path). Leftovers
// without a project, and those lying inside another leftover, are in no
// project's entries. `repos` serves the work trees' state; null leaves a
// repository's root Unasked, to be read with work_tree_of when needed.
std::vector<Project> group(const std::vector<Leftover>& leftovers, const std::string& root,
                           provenance::RepoCache* repos);

// Sums each project's total and kept bytes again from its leftovers' sizes
// and counted flags, after the user kept or stopped keeping some of them.
void retotal(std::vector<Project>& projects, const std::vector<Leftover>& leftovers);

}  // namespace projects

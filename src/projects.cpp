// SPDX-License-Identifier: GPL-3.0-or-later

#include "projects.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "paths.h"
#include "scan_pool.h"
#include "strutil.h"

namespace projects {

namespace {

// The files a build or dependency tool keeps at a project's top.
constexpr const char* kManifests[] = {
    "package.json",     "Cargo.toml",   "pyproject.toml", "setup.py",          "setup.cfg",
    "requirements.txt", "Pipfile",      "tox.ini",        "build.gradle",      "build.gradle.kts",
    "settings.gradle",  "settings.gradle.kts", "pom.xml", "build.xml",         "build.sbt",
    "CMakeLists.txt",   "meson.build",  "go.mod",         "composer.json",     "Gemfile",
    "mix.exs",          "pubspec.yaml", "Package.swift",  "stack.yaml",        "deno.json",
    "Project.toml",     "dune-project", "build.zig",      "WORKSPACE",         "MODULE.bazel",
};

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool is_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Runs work(i) for every i below count on as many threads as a scan walks
// with: each call waits on the disk (a stat, a work tree's status), and a
// disk answers many at once sooner than one after another. Where no thread
// can be started, the calling one does it all.
template <typename Work>
void on_many_threads(size_t count, const Work& work) {
  constexpr size_t kPerThread = 8;  // fewer calls than this are not worth a thread
  const size_t wanted = std::min(static_cast<size_t>(scanner::default_scan_workers()), count / kPerThread);
  std::atomic<size_t> next{0};
  const auto run = [&] {
    for (size_t i = next++; i < count; i = next++) work(i);
  };
  std::vector<std::thread> threads;
  for (size_t t = 1; t < wanted; ++t) {
    try {
      threads.emplace_back(run);
    } catch (const std::system_error&) {
      break;
    }
  }
  run();
  for (std::thread& t : threads) t.join();
}

// Whether `path` is `folder` or lies inside it.
bool inside_or_same(const std::string& path, const std::string& folder) {
  return path == folder || (path.size() > folder.size() && su::starts_with(path, folder) && path[folder.size()] == '/');
}

}  // namespace

bool holds_manifest(const std::string& dir) {
  return std::any_of(std::begin(kManifests), std::end(kManifests),
                     [&](const char* name) { return is_file(dir + "/" + name); });
}

namespace {

struct Found {
  std::string folder;       // empty: none
  bool repository = false;  // it holds a .git
};

// The nearest project folder that is `dir` or holds it, below `root`.
Found project_at_or_above(const std::string& dir, const std::string& root) {
  for (std::string d = dir; inside_or_same(d, root) && d != root; d = su::parent_of(d)) {
    const std::string scan = to_scan_path(d);
    if (exists(scan + "/.git")) return {d, true};
    if (holds_manifest(scan)) return {d, false};
  }
  return {};
}

}  // namespace

std::string folder_of(const std::string& leftover, const std::string& root) {
  return project_at_or_above(su::parent_of(leftover), root).folder;
}

std::vector<Project> group(const std::vector<Leftover>& leftovers, const std::string& root,
                           provenance::RepoCache* repos) {
  // Outermost first, so that a leftover inside one already taken is seen
  // to be so.
  std::vector<size_t> order(leftovers.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return leftovers[a].path.size() < leftovers[b].path.size(); });
  // The sets and maps below hold views of the leftovers' own paths (and of
  // the folders found for them): after a scan there are thousands, and
  // copies would make the grouping hold each path several times over.
  std::vector<bool> counted(leftovers.size(), false);
  {
    std::unordered_set<std::string_view> taken;
    for (size_t i : order) {
      const std::string& path = leftovers[i].path;
      bool within = false;
      for (std::string p = path; !within && inside_or_same(p, root) && p != root; p = su::parent_of(p))
        within = taken.count(p) > 0;
      if (within || !inside_or_same(path, root) || path == root) continue;
      taken.insert(path);
      counted[i] = true;
    }
  }

  // The project of each folder holding leftovers, asked once per folder.
  std::unordered_map<std::string_view, size_t> parent_index;  // leftover's parent -> index into parents
  std::vector<std::string_view> parents;
  std::vector<size_t> parent_at(leftovers.size(), 0);
  for (size_t i = 0; i < leftovers.size(); ++i) {
    if (!counted[i]) continue;
    // A path's parent is always one of its prefixes.
    const std::string& path = leftovers[i].path;
    const std::string_view parent = std::string_view(path).substr(0, su::parent_of(path).size());
    const auto [at, fresh] = parent_index.emplace(parent, parents.size());
    if (fresh) parents.push_back(parent);
    parent_at[i] = at->second;
  }
  std::vector<Found> folder_of_parent(parents.size());
  on_many_threads(parents.size(),
                  [&](size_t p) { folder_of_parent[p] = project_at_or_above(std::string(parents[p]), root); });

  std::vector<Project> out;
  std::unordered_map<std::string_view, size_t> index_of;  // project folder -> index into out
  for (size_t i = 0; i < leftovers.size(); ++i) {
    if (!counted[i]) continue;
    const Leftover& l = leftovers[i];
    const Found& found = folder_of_parent[parent_at[i]];
    const std::string& folder = found.folder;
    if (folder.empty()) continue;
    auto [slot, fresh] = index_of.emplace(folder, out.size());
    if (fresh) {
      Project p;
      p.path = folder;
      p.name = folder.substr(folder.rfind('/') + 1);
      p.work_tree = found.repository ? WorkTree::Unasked : WorkTree::NoRepository;
      out.push_back(std::move(p));
    }
    Project& p = out[slot->second];
    p.entries.push_back(i);
    p.last_activity = std::max(p.last_activity, l.activity);
    if (std::find(p.kinds.begin(), p.kinds.end(), l.kind()) == p.kinds.end()) p.kinds.emplace_back(l.kind());
  }
  retotal(out, leftovers);
  for (Project& p : out) std::sort(p.kinds.begin(), p.kinds.end());
  if (repos)
    on_many_threads(out.size(), [&](size_t i) {
      if (out[i].work_tree == WorkTree::Unasked) out[i].work_tree = work_tree_of(out[i].path, *repos);
    });
  std::stable_sort(out.begin(), out.end(), [](const Project& a, const Project& b) {
    return a.total != b.total ? a.total > b.total : a.path < b.path;
  });
  // The rows stay as long as the page of projects: no room for more.
  out.shrink_to_fit();
  return out;
}

WorkTree work_tree_of(const std::string& folder, provenance::RepoCache& repos) {
  const std::string scan = to_scan_path(folder);
  if (!exists(scan + "/.git")) return WorkTree::NoRepository;
  switch (repos.uncommitted(scan)) {
    case provenance::RepoCache::Changes::None:
      return WorkTree::Clean;
    case provenance::RepoCache::Changes::Some:
      return WorkTree::Dirty;
    case provenance::RepoCache::Changes::Unknown:
      break;
  }
  return WorkTree::Unknown;
}

void retotal(std::vector<Project>& projects, const std::vector<Leftover>& leftovers) {
  for (Project& p : projects) {
    p.total = p.kept = 0;
    for (size_t e : p.entries) {
      if (e >= leftovers.size() || leftovers[e].bytes <= 0) continue;
      (leftovers[e].counted ? p.total : p.kept) += leftovers[e].bytes;
    }
  }
}

}  // namespace projects

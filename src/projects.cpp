// SPDX-License-Identifier: GPL-3.0-or-later

#include "projects.h"

#include <sys/stat.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "paths.h"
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

// Whether `path` is `folder` or lies inside it.
bool inside_or_same(const std::string& path, const std::string& folder) {
  return path == folder || (path.size() > folder.size() && su::starts_with(path, folder) && path[folder.size()] == '/');
}

}  // namespace

bool holds_manifest(const std::string& dir) {
  return std::any_of(std::begin(kManifests), std::end(kManifests),
                     [&](const char* name) { return is_file(dir + "/" + name); });
}

std::string folder_of(const std::string& leftover, const std::string& root) {
  for (std::string dir = su::parent_of(leftover); inside_or_same(dir, root) && dir != root; dir = su::parent_of(dir)) {
    const std::string scan = to_scan_path(dir);
    if (exists(scan + "/.git") || holds_manifest(scan)) return dir;
  }
  return std::string();
}

std::vector<Project> group(const std::vector<Leftover>& leftovers, const std::string& root,
                           provenance::RepoCache* repos) {
  // Outermost first, so that a leftover inside one already taken is seen
  // to be so.
  std::vector<size_t> order(leftovers.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return leftovers[a].path.size() < leftovers[b].path.size(); });
  std::unordered_set<std::string> taken;
  std::vector<bool> counted(leftovers.size(), false);
  for (size_t i : order) {
    const std::string& path = leftovers[i].path;
    bool within = false;
    for (std::string p = path; !within && inside_or_same(p, root) && p != root; p = su::parent_of(p))
      within = taken.count(p) > 0;
    if (within || !inside_or_same(path, root) || path == root) continue;
    taken.insert(path);
    counted[i] = true;
  }

  std::vector<Project> out;
  std::unordered_map<std::string, size_t> index_of;  // project folder -> index into out
  std::unordered_map<std::string, std::string> folder_cache;  // leftover's parent -> its project
  for (size_t i = 0; i < leftovers.size(); ++i) {
    if (!counted[i]) continue;
    const Leftover& l = leftovers[i];
    const std::string parent = su::parent_of(l.path);
    auto cached = folder_cache.find(parent);
    if (cached == folder_cache.end()) cached = folder_cache.emplace(parent, folder_of(l.path, root)).first;
    const std::string& folder = cached->second;
    if (folder.empty()) continue;
    auto [slot, fresh] = index_of.emplace(folder, out.size());
    if (fresh) {
      Project p;
      p.path = folder;
      p.name = folder.substr(folder.rfind('/') + 1);
      out.push_back(std::move(p));
    }
    Project& p = out[slot->second];
    p.entries.push_back(i);
    p.last_activity = std::max(p.last_activity, l.activity);
    if (std::find(p.kinds.begin(), p.kinds.end(), l.kind) == p.kinds.end()) p.kinds.push_back(l.kind);
  }
  retotal(out, leftovers);
  for (Project& p : out) {
    std::sort(p.kinds.begin(), p.kinds.end());
    const std::string scan = to_scan_path(p.path);
    if (!repos || !exists(scan + "/.git")) continue;
    switch (repos->uncommitted(scan)) {
      case provenance::RepoCache::Changes::None:
        p.work_tree = WorkTree::Clean;
        break;
      case provenance::RepoCache::Changes::Some:
        p.work_tree = WorkTree::Dirty;
        break;
      case provenance::RepoCache::Changes::Unknown:
        p.work_tree = WorkTree::Unknown;
        break;
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const Project& a, const Project& b) {
    return a.total != b.total ? a.total > b.total : a.path < b.path;
  });
  return out;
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

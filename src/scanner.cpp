// SPDX-License-Identifier: GPL-3.0-or-later

#include "scanner.h"

#include <sys/statvfs.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>

#include "deadline.h"
#include "deletion_guard.h"
#include "dir_walk.h"
#include "link_set.h"
#include "paths.h"
#include "search_bounds.h"
#include "strutil.h"
#include "text_file.h"

#include <nlohmann/json.hpp>

namespace {

using dirwalk::cancelled;
using dirwalk::DirReader;
using dirwalk::lstat_of;
using dirwalk::open_dir;
using dirwalk::probe;
using dirwalk::Stat;
using dirwalk::stat_at;

// Most directories one measurement holds open at once. Deeper trees close
// their shallowest open levels and get back to them through "..", so any
// depth is measured with a bounded number of descriptors.
constexpr size_t kMaxOpenDirs = 32;

// Adds up the allocated blocks below one directory. Each directory is read in
// full before its subdirectories are entered, so a level whose descriptor had
// to be closed loses nothing; every name is resolved relative to the open
// directory, which keeps working below PATH_MAX and never follows a link that
// replaced a directory during the walk.
class SizeWalk {
 public:
  SizeWalk(const std::atomic<bool>* cancel, scanner::Measure& result) : m_cancel(cancel), m_result(result) {}
  SizeWalk(const SizeWalk&) = delete;
  SizeWalk& operator=(const SizeWalk&) = delete;

  ~SizeWalk() {
    for (size_t i = m_first_open; i < m_stack.size(); ++i) ::close(m_stack[i].fd);
  }

  // Takes ownership of `fd`, the open root directory.
  void run(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      ::close(fd);
      return;
    }
    m_stack.push_back(Frame{fd, st.st_dev, st.st_ino, {}, 0});
    read(m_stack.back());
    while (!m_stack.empty() && !cancelled(m_cancel)) {
      Frame& top = m_stack.back();
      if (top.next == top.subdirs.size()) {
        if (!leave()) return;
        continue;
      }
      const Subdir sub = std::move(top.subdirs[top.next++]);
      if (is_ancestor(sub.dev, sub.ino)) continue;  // a folder bind-mounted inside itself is walked once
      const int child = open_child(sub.name.c_str());
      if (child < 0) continue;  // unreadable or gone: its own blocks are already counted
      m_stack.push_back(Frame{child, sub.dev, sub.ino, {}, 0});
      read(m_stack.back());
    }
  }

 private:
  struct Subdir {
    std::string name;
    dev_t dev;
    ino_t ino;
  };

  struct Frame {
    int fd;  // -1 while closed to stay within kMaxOpenDirs
    dev_t dev;
    ino_t ino;
    std::vector<Subdir> subdirs;  // to enter after the directory was read
    size_t next;
  };

  void read(Frame& frame) {
    m_reader.start(frame.fd);
    DirReader::Entry e;
    while (m_reader.next(e)) {
      if (cancelled(m_cancel)) return;
      probe(e.name);
      const Stat s = stat_at(frame.fd, e.name);
      if (!s.ok || s.is_link) continue;
      m_result.newest_mtime = std::max(m_result.newest_mtime, s.mtime);
      if (s.is_regular) m_result.newest_atime = std::max(m_result.newest_atime, s.atime);
      if (s.is_dir) {
        m_result.bytes += s.blocks * 512;
        frame.subdirs.push_back(Subdir{e.name, s.dev, s.ino});
      } else if (m_links.first_time(s.dev, s.ino, s.nlink)) {
        m_result.bytes += s.blocks * 512;
      }
    }
  }

  size_t open_count() const { return m_stack.size() - m_first_open; }

  void close_shallowest() {
    Frame& f = m_stack[m_first_open++];
    ::close(f.fd);
    f.fd = -1;
  }

  bool is_ancestor(dev_t dev, ino_t ino) const {
    for (const Frame& f : m_stack)
      if (f.ino == ino && f.dev == dev) return true;
    return false;
  }

  int open_child(const char* name) {
    if (open_count() >= kMaxOpenDirs) close_shallowest();
    int fd = open_dir(m_stack.back().fd, name, O_NOFOLLOW);
    if (fd < 0 && (errno == EMFILE || errno == ENFILE) && open_count() > 1) {
      // The process is short of descriptors: keep only the current level.
      while (open_count() > 1) close_shallowest();
      fd = open_dir(m_stack.back().fd, name, O_NOFOLLOW);
    }
    return fd;
  }

  // Pops the finished top level, reopening its parent through ".." when that
  // was closed. False when the parent cannot be reached again (no descriptor
  // left, or the tree was moved so that ".." is another directory): the walk
  // then ends with what it has counted.
  bool leave() {
    const size_t top = m_stack.size() - 1;
    bool ok = true;
    if (top > 0 && m_stack[top - 1].fd < 0) {
      Frame& parent = m_stack[top - 1];
      const int fd = open_dir(m_stack[top].fd, "..", O_NOFOLLOW);
      struct stat st;
      if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == parent.dev && st.st_ino == parent.ino) {
        parent.fd = fd;
        m_first_open = top - 1;
      } else {
        if (fd >= 0) ::close(fd);
        ok = false;
      }
    }
    ::close(m_stack[top].fd);
    m_stack.pop_back();
    m_first_open = std::min(m_first_open, m_stack.size());
    return ok;
  }

  const std::atomic<bool>* m_cancel;
  scanner::Measure& m_result;
  scanner::LinkSet m_links;
  DirReader m_reader;
  std::vector<Frame> m_stack;
  size_t m_first_open = 0;  // frames from here to the top hold an open descriptor
};

// A rule's name may be a pattern ("toolchain@*"), as the project search's are.
const ChildRule* rule_for(const CategoryDef& def, const char* name) {
  for (const ChildRule& rule : def.child_rules)
    if (catalog::project_name_matches(rule.name, name)) return &rule;
  return nullptr;
}

bool listed_name(const CategoryDef& def, const char* name) {
  if (def.only_names.empty()) return true;
  for (const std::string& pattern : def.only_names)
    if (catalog::project_name_matches(pattern, name)) return true;
  return false;
}

// Appends the entries of the open folder `fd` (the scan path `base`; the
// descriptor is closed here) that the listing takes: no hidden names, no
// links, only directories when dirs_only. The category's child rules apply
// to each name; in the folder of an expanded child (`expanded`) only its
// Hidden rules do, and every other entry is listed at `safety`.
void list_folder(int fd, const std::string& base, const CategoryDef& def, bool expanded, SafetyLevel safety,
                 bool dirs_only, const std::atomic<bool>* cancel, std::vector<ScannedInfo>& out) {
  DirReader reader;
  reader.start(fd);
  DirReader::Entry e;
  while (reader.next(e) && !cancelled(cancel)) {
    if (e.name[0] == '.') continue;
    probe(e.name);
    const ChildRule* rule = rule_for(def, e.name);
    if (rule && rule->kind == ChildRule::Kind::Hidden) continue;
    if (expanded) rule = nullptr;
    if (!expanded && !listed_name(def, e.name)) continue;
    if (dirs_only && e.type != DT_DIR && e.type != DT_UNKNOWN) continue;
    const Stat s = stat_at(fd, e.name);
    if (!s.ok || s.is_link || (dirs_only && !s.is_dir)) continue;
    std::string child = base + "/" + e.name;
    if (rule && rule->kind == ChildRule::Kind::Expanded) {
      const int sub = s.is_dir ? open_dir(fd, e.name, O_NOFOLLOW) : -1;
      if (sub >= 0) list_folder(sub, child, def, true, rule->safety, dirs_only, cancel, out);
      continue;
    }
    out.push_back(ScannedInfo{.path = to_display_path(child), .name = e.name, .modified = s.mtime,
                              .safety = rule ? rule->safety : safety});
  }
  ::close(fd);
}

bool level_matches(const std::string& pattern, const char* name) {
  if (!pattern.empty() && pattern.back() == '*') return std::strncmp(name, pattern.c_str(), pattern.size() - 1) == 0;
  return pattern == name;
}

// The version folders `level` levels of tool folders below the category's
// folder: `fd` is the open folder `dir` (closed here), `prefix` the names
// passed on the way ("node/"), which each entry's name begins with.
void list_nested(int fd, const std::string& dir, const std::string& prefix, size_t level, const CategoryDef& def,
                 const std::atomic<bool>* cancel, std::vector<ScannedInfo>& out) {
  DirReader reader;
  reader.start(fd);
  DirReader::Entry e;
  while (reader.next(e) && !cancelled(cancel)) {
    if (e.name[0] == '.') continue;
    probe(e.name);
    const ChildRule* rule = rule_for(def, e.name);
    if (rule && rule->kind == ChildRule::Kind::Hidden) continue;
    if (e.type != DT_DIR && e.type != DT_UNKNOWN) continue;
    if (level < def.nesting.size() && !level_matches(def.nesting[level], e.name)) continue;
    if (level == def.nesting.size() && !listed_name(def, e.name)) continue;
    const Stat s = stat_at(fd, e.name);
    if (!s.ok || s.is_link || !s.is_dir) continue;  // "current" and "latest" are links to a version
    const std::string child = dir + "/" + e.name;
    if (level < def.nesting.size()) {
      const int sub = open_dir(fd, e.name, O_NOFOLLOW);
      if (sub >= 0) list_nested(sub, child, prefix + e.name + "/", level + 1, def, cancel, out);
      continue;
    }
    out.push_back(ScannedInfo{.path = to_display_path(child), .name = prefix + e.name, .modified = s.mtime,
                              .safety = def.safety});
  }
  ::close(fd);
}

std::vector<ScannedInfo> children(const CategoryDef& def, bool dirs_only, const std::atomic<bool>* cancel) {
  std::vector<ScannedInfo> out;
  const std::string base = to_scan_path(def.path);
  const int fd = open_dir(AT_FDCWD, base.c_str(), 0);  // a linked category folder is opened through the link
  if (fd < 0) return out;
  if (dirs_only && !def.nesting.empty())
    list_nested(fd, base, std::string(), 0, def, cancel, out);
  else
    list_folder(fd, base, def, false, def.safety, dirs_only, cancel, out);
  return out;
}

// The environments inside each listed version, and the entries that are
// environments themselves: all of them Risky, since what was installed into
// an environment by hand cannot be told from what a lock file brings back.
void find_environments(const CategoryDef& def, std::vector<ScannedInfo>& out, const std::atomic<bool>* cancel) {
  for (ScannedInfo& info : out) {
    if (cancelled(cancel)) return;
    const std::string entry = to_scan_path(info.path);
    const Stat own = lstat_of(entry + "/pyvenv.cfg");
    if (own.ok && !own.is_dir) {
      info.version.make().environments = {su::basename_of(info.path)};
      info.safety = Risky;
      continue;
    }
    const int fd = open_dir(AT_FDCWD, (entry + "/" + def.environments).c_str(), O_NOFOLLOW);
    if (fd < 0) continue;
    std::vector<std::string> environments;
    DirReader reader;
    reader.start(fd);
    DirReader::Entry e;
    while (reader.next(e)) {
      if (e.name[0] == '.') continue;
      const Stat s = stat_at(fd, e.name);
      if (s.ok && s.is_dir && !s.is_link) environments.emplace_back(e.name);
    }
    ::close(fd);
    if (environments.empty()) continue;
    std::sort(environments.begin(), environments.end());
    info.version.make().environments = std::move(environments);
    info.safety = Risky;
  }
}

// A manifest names its parts by digest ("sha256:6a07…"); the part is the
// file blobs/sha256-6a07…. Anything else in a digest is no part's name.
std::string blob_of(const std::string& digest) {
  if (digest.size() < 8 || digest.size() > 200) return std::string();
  std::string name = digest;
  for (char& c : name) {
    if (c == ':') c = '-';
    else if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return std::string();
  }
  return name;
}

// What a manifest's path below manifests/ names: "llama3:latest" for
// registry.ollama.ai/library/llama3/latest, "ana/tiny:q4" for another
// namespace, the whole "hf.co/org/model:tag" for another registry.
std::string model_name(std::vector<std::string> parts) {
  if (parts.size() < 2) return parts.empty() ? std::string() : parts.front();
  const std::string tag = parts.back();
  parts.pop_back();
  if (parts.size() >= 2 && parts[0] == "registry.ollama.ai") {
    parts.erase(parts.begin());
    if (parts.size() >= 2 && parts[0] == "library") parts.erase(parts.begin());
  }
  std::string name;
  for (const std::string& p : parts) name += (name.empty() ? "" : "/") + p;
  return name + ":" + tag;
}

struct Manifest {
  std::string path;  // scan path
  std::string name;
  time_t modified = 0;
  int64_t bytes = 0;  // of the manifest itself
  std::vector<std::string> blobs;
};

void find_manifests(int fd, const std::string& dir, std::vector<std::string>& parts, const std::atomic<bool>* cancel,
                    std::vector<Manifest>& out) {
  constexpr size_t kDepth = 6;  // registry, namespace, model, tag, and room for deeper names
  DirReader reader;
  reader.start(fd);
  DirReader::Entry e;
  while (reader.next(e) && !cancelled(cancel)) {
    if (e.name[0] == '.') continue;
    probe(e.name);
    const Stat s = stat_at(fd, e.name);
    if (!s.ok || s.is_link) continue;
    const std::string child = dir + "/" + e.name;
    parts.emplace_back(e.name);
    if (s.is_dir) {
      const int sub = parts.size() < kDepth ? open_dir(fd, e.name, O_NOFOLLOW) : -1;
      if (sub >= 0) find_manifests(sub, child, parts, cancel, out);
    } else {
      Manifest m{child, model_name(parts), s.mtime, s.blocks * 512, {}};
      std::string content;
      if (text_file::read_small(child, 1024 * 1024, content)) {
        const nlohmann::json doc = nlohmann::json::parse(content, nullptr, false);
        auto take = [&](const nlohmann::json& part) {
          if (!part.is_object()) return;
          const auto digest = part.find("digest");
          if (digest == part.end() || !digest->is_string()) return;
          const std::string blob = blob_of(digest->get<std::string>());
          if (!blob.empty() && std::find(m.blobs.begin(), m.blobs.end(), blob) == m.blobs.end()) m.blobs.push_back(blob);
        };
        if (doc.is_object()) {
          if (const auto config = doc.find("config"); config != doc.end()) take(*config);
          if (const auto layers = doc.find("layers"); layers != doc.end() && layers->is_array())
            for (const nlohmann::json& layer : *layers) take(layer);
        }
      }
      out.push_back(std::move(m));
    }
    parts.pop_back();
  }
  ::close(fd);
}

// Ollama's store, as its models: each model with the parts only it uses, so
// that its size is what removing it frees; each part two or more models use
// as an entry of its own, in use by them; and parts no model names.
std::vector<ScannedInfo> list_models(const CategoryDef& def, const std::atomic<bool>* cancel) {
  std::vector<ScannedInfo> out;
  const std::string base = to_scan_path(def.path);
  std::vector<Manifest> manifests;
  const int fd = open_dir(AT_FDCWD, (base + "/manifests").c_str(), O_NOFOLLOW);
  if (fd >= 0) {
    std::vector<std::string> parts;
    find_manifests(fd, base + "/manifests", parts, cancel, manifests);
  }
  std::map<std::string, std::vector<std::string>> users;  // blob -> the models made of it
  for (const Manifest& m : manifests)
    for (const std::string& blob : m.blobs) users[blob].push_back(m.name);
  for (auto& [blob, names] : users) std::sort(names.begin(), names.end());
  std::map<std::string, Stat> blobs;
  const int blobs_fd = open_dir(AT_FDCWD, (base + "/blobs").c_str(), O_NOFOLLOW);
  if (blobs_fd >= 0) {
    DirReader reader;
    reader.start(blobs_fd);
    DirReader::Entry e;
    while (reader.next(e) && !cancelled(cancel)) {
      if (e.name[0] == '.') continue;
      probe(e.name);
      const Stat s = stat_at(blobs_fd, e.name);
      if (s.ok && !s.is_link && !s.is_dir) blobs.emplace(e.name, s);
    }
    ::close(blobs_fd);
  }
  for (const Manifest& m : manifests) {
    ScannedInfo info;
    info.path = to_display_path(m.path);
    info.name = m.name;
    info.modified = m.modified;
    info.safety = def.safety;
    info.bytes = m.bytes;
    for (const std::string& blob : m.blobs) {
      const auto found = blobs.find(blob);
      if (found == blobs.end() || users[blob].size() > 1) continue;
      info.bytes += found->second.blocks * 512;
      info.modified = std::max(info.modified, found->second.mtime);
    }
    out.push_back(std::move(info));
  }
  for (const auto& [blob, s] : blobs) {
    const auto used = users.find(blob);
    if (used != users.end() && used->second.size() < 2) continue;  // counted with its model
    ScannedInfo info;
    info.path = to_display_path(base + "/blobs/" + blob);
    info.name = blob;
    info.modified = s.mtime;
    info.safety = def.safety;
    if (used != users.end()) {
      std::string names;
      for (const std::string& n : used->second) names += (names.empty() ? "" : ", ") + n;
      info.version.make().in_use = in_use::Reason{in_use::Reason::Kind::Shared, names};
    }
    out.push_back(std::move(info));
  }
  return out;
}

// Tells each listed version why it is in use, if it is.
void mark_in_use(const CategoryDef& def, std::vector<ScannedInfo>& out, const std::atomic<bool>* cancel,
                 in_use::ProjectPins* pins) {
  std::vector<in_use::Pin> project_pins;
  if (!def.in_use.project_files.empty() && !def.in_use.projects.empty()) {
    in_use::ProjectPins own;
    project_pins = (pins ? *pins : own).get(def.in_use.projects, cancel);
  }
  std::vector<in_use::Version> versions;
  versions.reserve(out.size());
  for (const ScannedInfo& info : out) versions.push_back(in_use::Version{info.path, info.name});
  std::vector<in_use::Reason> why = in_use::reasons(def.in_use, def.path, versions, project_pins);
  for (size_t i = 0; i < out.size(); ++i)
    if (why[i].any() || !why[i].subject.empty()) out[i].version.make().in_use = std::move(why[i]);
}

std::string real_path(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

}  // namespace

int64_t scanner::linked_bytes(const CategoryDef& def, const std::string& link_scan_path,
                              const std::atomic<bool>* cancel) {
  const std::string target = real_path(link_scan_path);
  if (target.empty()) return -1;
  // A link to a folder holding the home or another row's (one to "/") would
  // count their bytes again, after a walk of the whole disk.
  const auto overlaps = [&](const std::string& folder) {
    return !folder.empty() && (su::is_inside_path(target, folder) || su::is_inside_path(folder, target));
  };
  if (overlaps(real_path(to_scan_path(real_home())))) return -1;
  for (const std::string& fenced : def.fenced)
    if (overlaps(real_path(fenced))) return -1;
  return scanner::size(target, cancel);
}

namespace {

// The project search: folders named in def.names below the projects folder.
class ProjectSearch {
 public:
  ProjectSearch(const CategoryDef& def, const std::atomic<bool>* cancel)
      : m_def(def), m_cancel(cancel), m_skip_top(catalog::recursive_skip()), m_claimed(catalog::recursive_claimed()) {}

  std::vector<ScannedInfo> run() {
    const std::string root = to_scan_path(m_def.path);
    m_bounds = SearchBounds(m_def.fenced, m_def.skip_hidden_top);
    if (m_def.max_depth >= 0) {
      const int fd = open_dir(AT_FDCWD, root.c_str(), 0);
      if (fd >= 0) find(fd, root, 0, false);
    }
    return std::move(m_out);
  }

 private:
  // Takes ownership of `fd`, the open directory `dir` (a scan path). In a
  // folder the search never walks (`peek`), its entries are looked at but
  // never entered.
  void find(int fd, const std::string& dir, int depth, bool peek) {
    DirReader reader;
    reader.start(fd);
    DirReader::Entry e;
    while (reader.next(e) && !cancelled(m_cancel)) {
      probe(e.name);
      const bool maybe_link = m_def.finds_links && (e.type == DT_LNK || e.type == DT_UNKNOWN);
      if (e.type != DT_DIR && e.type != DT_UNKNOWN && !maybe_link) continue;
      const Stat s = stat_at(fd, e.name);
      if (depth == 0 && dirwalk::contains(m_skip_top, e.name)) continue;
      if (s.ok && s.is_link && maybe_link && !peek && catalog::project_folder_matches(m_def.names, fd, e.name)) {
        found_here(dir, e.name, s, scanner::linked_bytes(m_def, dir + "/" + e.name, m_cancel), m_def.safety);
        continue;
      }
      if (!s.ok || s.is_link || !s.is_dir) continue;
      const bool skipped = dirwalk::always_skipped(e.name);
      if (skipped && (peek || !catalog::project_search_looks_into(m_def.names, e.name))) continue;
      if (!m_bounds.allows(e.name, depth, s.dev, s.ino)) continue;
      const std::string child = dir + "/" + e.name;
      const bool found = !m_def.finds_links &&
                         (peek ? catalog::project_search_peeks_at(m_def.names, su::basename_of(dir), e.name)
                               : !skipped && catalog::project_folder_matches(m_def.names, fd, e.name));
      if (found) {
        found_here(dir, e.name, s, -1, catalog::project_find_safety(m_def, fd, e.name));
      } else if (!peek && depth < m_def.max_depth && !catalog::project_folder_matches(m_claimed, fd, e.name)) {
        const int sub = open_dir(fd, e.name, O_NOFOLLOW);
        if (sub >= 0) find(sub, child, depth + 1, skipped);
      }
    }
    ::close(fd);
  }

  void found_here(const std::string& dir, const char* name, const Stat& s, int64_t bytes, SafetyLevel safety) {
    // Named after the folder that holds it; a match directly in "/" has none.
    const std::string project = su::basename_of(dir);
    const bool has_project = !project.empty() && project != "/";
    m_out.push_back(ScannedInfo{.path = to_display_path(dir + "/" + name),
                                .name = has_project ? project + "/" + name : name,
                                .modified = s.mtime,
                                .safety = safety,
                                .shows_its_folder = true,
                                .bytes = bytes});
  }

  const CategoryDef& m_def;
  const std::atomic<bool>* m_cancel;
  // Copies, so that a walk abandoned in the background owns all it reads.
  const std::vector<std::string> m_skip_top;
  const std::vector<std::string> m_claimed;
  SearchBounds m_bounds;
  std::vector<ScannedInfo> m_out;
};

}  // namespace

namespace scanner {

Measure measure(const std::string& path, const std::atomic<bool>* cancel) {
  const std::string scan = to_scan_path(path);
  const Stat s = lstat_of(scan);
  Measure result;
  if (!s.ok || s.is_link) return result;
  result.bytes = s.blocks * 512;
  result.newest_mtime = s.mtime;
  if (s.is_regular) result.newest_atime = s.atime;
  if (!s.is_dir || cancelled(cancel)) return result;
  const int fd = open_dir(AT_FDCWD, scan.c_str(), O_NOFOLLOW);
  if (fd >= 0) SizeWalk(cancel, result).run(fd);
  return result;
}

int64_t size(const std::string& path, const std::atomic<bool>* cancel) { return measure(path, cancel).bytes; }

bool access_times_kept(const std::string& scan_path) {
  struct statvfs fs;
  if (::statvfs(scan_path.c_str(), &fs) != 0) return false;
  return !(fs.f_flag & (ST_NOATIME | ST_RDONLY));
}

std::vector<ScannedInfo> list_entries(const CategoryDef& def, const std::atomic<bool>* cancel,
                                      in_use::ProjectPins* pins) {
  switch (def.listing) {
    case ChildDirectories: {
      std::vector<ScannedInfo> out = children(def, true, cancel);
      if (!def.in_use.empty() && !out.empty() && !cancelled(cancel)) mark_in_use(def, out, cancel, pins);
      if (!def.environments.empty()) find_environments(def, out, cancel);
      return out;
    }
    case ChildItems:
      return children(def, false, cancel);
    case SelfFolder: {
      const Stat s = lstat_of(to_scan_path(def.path));
      if (!s.ok || !s.is_dir) return {};
      return {ScannedInfo{.path = def.path, .name = su::basename_of(def.path), .modified = s.mtime, .safety = def.safety}};
    }
    case Recursive:
      return ProjectSearch(def, cancel).run();
    case ModelStore:
      return list_models(def, cancel);
  }
  return {};
}

std::vector<ScannedInfo> list(const CategoryDef& def, const std::atomic<bool>* cancel, in_use::ProjectPins* pins) {
  std::vector<ScannedInfo> out = list_entries(def, cancel, pins);
  // A sign-in token is nothing to clean, whichever folder it lies in.
  const std::vector<std::string> tokens = deletion_guard::sign_in_files();
  if (!tokens.empty())
    std::erase_if(out, [&](const ScannedInfo& info) {
      return std::find(tokens.begin(), tokens.end(), info.path) != tokens.end();
    });
  return out;
}

Measure measure_guarded(const std::string& path, double timeout_seconds, const std::atomic<bool>* cancel) {
  return deadline::run<Measure>(
      timeout_seconds, Measure{}, [path, cancel] { return measure(path, cancel); }, cancel);
}

int64_t size_guarded(const std::string& path, double timeout_seconds, const std::atomic<bool>* cancel) {
  return measure_guarded(path, timeout_seconds, cancel).bytes;
}

std::vector<ScannedInfo> list_guarded(const CategoryDef& def, double timeout_seconds,
                                      const std::atomic<bool>* cancel) {
  return deadline::run<std::vector<ScannedInfo>>(
      timeout_seconds, {}, [def, cancel] { return list(def, cancel); }, cancel);
}

Measure measure_guarded(const std::string& path, double timeout_seconds,
                        std::shared_ptr<const std::atomic<bool>> cancel) {
  const std::atomic<bool>* flag = cancel.get();
  return deadline::run<Measure>(
      timeout_seconds, Measure{}, [path, cancel] { return measure(path, cancel.get()); }, flag);
}

int64_t size_guarded(const std::string& path, double timeout_seconds,
                     std::shared_ptr<const std::atomic<bool>> cancel) {
  return measure_guarded(path, timeout_seconds, std::move(cancel)).bytes;
}

std::vector<ScannedInfo> list_guarded(const CategoryDef& def, double timeout_seconds,
                                      std::shared_ptr<const std::atomic<bool>> cancel) {
  const std::atomic<bool>* flag = cancel.get();
  return deadline::run<std::vector<ScannedInfo>>(
      timeout_seconds, {}, [def, cancel] { return list(def, cancel.get()); }, flag);
}

static_assert(std::is_same_v<EntryProbe, dirwalk::EntryProbe>, "the walks call the hook set here");
void set_entry_probe(EntryProbe p) { dirwalk::probe_slot().store(p, std::memory_order_release); }

}  // namespace scanner

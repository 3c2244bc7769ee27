// SPDX-License-Identifier: GPL-3.0-or-later
#include "keep_list.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>

#include "strutil.h"

namespace keep_list {
namespace {

struct Identity {
  dev_t dev = 0;
  ino_t ino = 0;
  auto operator<=>(const Identity&) const = default;
};

// What resolve() learnt about one kept path. Kept for as long as the path
// stays in the list: the identity seen first is the folder the user kept,
// even after a parent was renamed.
struct Resolved {
  std::string real;  // realpath, or empty when it did not resolve
  bool has_identity = false;
  Identity identity;
};

struct Snapshot {
  std::vector<std::string> paths;             // as stored
  std::map<std::string, std::string> forms;   // stored and real forms -> the stored path
  std::unordered_map<std::string, Resolved> resolved;  // by stored path
  std::set<std::string> tried;                 // stored paths resolve() looked at, resolved or not
  std::set<Identity> identities;
  // Every path tried: resolve() has nothing to do until the list changes.
  bool all_tried = true;
};

std::mutex& snapshot_mutex() {
  static auto& m = *new std::mutex;
  return m;
}

// Never destroyed: guard threads abandoned on a location that did not answer
// may still read it while the process exits.
std::shared_ptr<const Snapshot>& current() {
  static auto& s = *new std::shared_ptr<const Snapshot>(std::make_shared<Snapshot>());
  return s;
}

std::atomic<bool> g_has_identities{false};

std::shared_ptr<const Snapshot> snapshot() {
  std::lock_guard<std::mutex> lock(snapshot_mutex());
  return current();
}

void index_forms(Snapshot& s) {
  s.forms.clear();
  s.identities.clear();
  for (const std::string& p : s.paths) s.forms.emplace(p, p);
  for (const std::string& p : s.paths) {
    const auto it = s.resolved.find(p);
    if (it == s.resolved.end()) continue;
    if (!it->second.real.empty()) s.forms.emplace(it->second.real, p);
    if (it->second.has_identity) s.identities.insert(it->second.identity);
  }
}

void publish(std::shared_ptr<Snapshot> s) {
  s->all_tried = s->tried.size() == s->paths.size();
  g_has_identities.store(!s->identities.empty());
  current() = std::move(s);
}

// Every ancestor of a normalized absolute path, the path itself first, "/" last.
template <typename F>
bool any_ancestor(const std::string& path, F&& f) {
  std::string p = path;
  for (;;) {
    if (f(p)) return true;
    if (p == "/" || p.empty()) return false;
    const size_t slash = p.rfind('/');
    p = slash == 0 ? std::string("/") : p.substr(0, slash);
  }
}

Resolved resolve_one(const std::string& path) {
  Resolved r;
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf)) r.real = normalized(buf);
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) {
    // A kept link stands for what it leads to: that is what would be lost.
    if (S_ISLNK(st.st_mode) && !r.real.empty() && ::stat(r.real.c_str(), &st) != 0) return r;
    r.has_identity = true;
    r.identity = {st.st_dev, st.st_ino};
  }
  return r;
}

}  // namespace

std::string normalized(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return std::string();
  std::string absolute = path;
  if (absolute[0] != '/') {
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return std::string();
    absolute = su::join_path(cwd, absolute);
  }
  std::string out;
  out.reserve(absolute.size());
  for (char c : absolute)
    if (c != '/' || out.empty() || out.back() != '/') out.push_back(c);
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  // "." and ".." would make the stored path name another entry than the one
  // the user meant, depending on links on the way.
  size_t start = 1;
  while (start <= out.size()) {
    size_t end = out.find('/', start);
    if (end == std::string::npos) end = out.size();
    const size_t len = end - start;
    if ((len == 1 && out[start] == '.') || (len == 2 && out.compare(start, 2, "..") == 0)) return std::string();
    start = end + 1;
  }
  return out;
}

void set(const std::vector<std::string>& paths) {
  std::lock_guard<std::mutex> lock(snapshot_mutex());
  const std::shared_ptr<const Snapshot> before = current();
  auto next = std::make_shared<Snapshot>();
  std::set<std::string> seen;
  for (const std::string& p : paths)
    if (!p.empty() && seen.insert(p).second) next->paths.push_back(p);
  for (const std::string& p : next->paths) {
    if (const auto it = before->resolved.find(p); it != before->resolved.end()) next->resolved.emplace(p, it->second);
    if (before->tried.count(p) && next->resolved.count(p)) next->tried.insert(p);
  }
  index_forms(*next);
  publish(std::move(next));
}

std::vector<std::string> paths() { return snapshot()->paths; }

void resolve() {
  const std::shared_ptr<const Snapshot> s = snapshot();
  // The guard asks before every path it judges.
  if (s->all_tried) return;
  std::vector<std::pair<std::string, Resolved>> found;
  for (const std::string& p : s->paths)
    if (!s->tried.count(p)) found.emplace_back(p, resolve_one(p));
  if (found.empty()) return;
  std::lock_guard<std::mutex> lock(snapshot_mutex());
  // The list may have changed meanwhile: what was learnt applies to the
  // paths still in it.
  auto next = std::make_shared<Snapshot>(*current());
  const std::set<std::string> present(next->paths.begin(), next->paths.end());
  for (auto& [path, r] : found) {
    if (!present.count(path)) continue;
    next->tried.insert(path);
    if (r.real.empty() && !r.has_identity) continue;
    next->resolved.try_emplace(path, std::move(r));
  }
  index_forms(*next);
  publish(std::move(next));
}

std::string covering(const std::string& path) {
  const std::shared_ptr<const Snapshot> s = snapshot();
  if (s->paths.empty()) return std::string();
  std::string found;
  any_ancestor(path, [&](const std::string& a) {
    const auto it = s->forms.find(a);
    if (it == s->forms.end()) return false;
    found = it->second;
    return true;
  });
  return found;
}

bool refuses(const std::string& real_path) {
  const std::shared_ptr<const Snapshot> s = snapshot();
  if (s->paths.empty() || real_path.empty() || real_path[0] != '/') return false;
  // Kept, or inside a kept folder, by path.
  if (any_ancestor(real_path, [&](const std::string& a) { return s->forms.count(a) > 0; })) return true;
  // Holding a kept path.
  const std::string below = real_path == "/" ? real_path : real_path + "/";
  if (const auto it = s->forms.lower_bound(below); it != s->forms.end() && su::starts_with(it->first, below))
    return true;
  // The same folders by identity: a kept folder moved with a renamed parent,
  // or reached through a bind mount.
  if (s->identities.empty()) return false;
  return any_ancestor(real_path, [&](const std::string& a) {
    struct stat st;
    return ::lstat(a.c_str(), &st) == 0 && s->identities.count(Identity{st.st_dev, st.st_ino}) > 0;
  });
}

bool is_kept(dev_t dev, ino_t ino) {
  if (!g_has_identities.load(std::memory_order_relaxed)) return false;
  return snapshot()->identities.count(Identity{dev, ino}) > 0;
}

}  // namespace keep_list

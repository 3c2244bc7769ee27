#include "deletion_guard.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <unordered_set>

#include "i18n.h"
#include "mounts.h"
#include "paths.h"
#include "strutil.h"
#include "text_file.h"

namespace deletion_guard {
namespace {


// A user-directories file is a few hundred bytes; anything far larger is not one.
const size_t MAX_USER_DIRS_BYTES = 1 << 20;

std::string normalize(const std::string& path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path)
    if (c != '/' || out.empty() || out.back() != '/') out.push_back(c);
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

bool is_inside(const std::string& path, const std::string& tree) {
  if (tree.empty()) return false;
  if (tree == "/" || path == tree) return true;
  return su::starts_with(path, tree + "/");
}

bool is_direct_child(const std::string& path, const std::string& parent) {
  if (parent.empty() || path.size() < parent.size() + 2) return false;
  if (!su::starts_with(path, parent) || path[parent.size()] != '/') return false;
  return path.find('/', parent.size() + 1) == std::string::npos;
}

// A NUL byte would cut the path short in every system call, and "." or ".."
// would make it name another entry than the one judged here.
bool has_ambiguous_component(const std::string& path) {
  if (path.find('\0') != std::string::npos) return true;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const size_t len = end - start;
    if ((len == 1 && path[start] == '.') || (len == 2 && path.compare(start, 2, "..") == 0)) return true;
    start = end + 1;
  }
  return false;
}

// realpath() of the path, normalized; nullopt when it cannot be resolved.
std::optional<std::string> resolve(const std::string& path, int* error) {
  char buf[PATH_MAX];
  if (!::realpath(path.c_str(), buf)) {
    *error = errno;
    return std::nullopt;
  }
  return normalize(buf);
}

// The home as configured and, when a link leads there, as really located.
std::vector<std::string> homes() {
  std::vector<std::string> result;
  const std::string home = normalize(real_home());
  if (home.empty()) return result;
  result.push_back(home);
  int error = 0;
  if (std::optional<std::string> real = resolve(home, &error); real && *real != home) result.push_back(*real);
  return result;
}

// The tables are never destroyed: a deletion abandoned on a location that
// did not answer may still judge a path while the process exits.
const std::vector<std::string>& protected_trees() {
  static const auto& trees = *new const std::vector<std::string>{
      "/boot", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32",        "/usr",
      "/etc",  "/proc", "/sys", "/dev", "/run",   "/snap",  "/var/lib/snapd",
  };
  return trees;
}

const std::unordered_set<std::string>& system_exact() {
  static const auto& exact =
      *new const std::unordered_set<std::string>{"/", "/home", "/root", "/var", "/opt", "/srv", "/tmp", "/media", "/mnt"};
  return exact;
}

// The home and its well-known folders, as configured and as really located.
const std::unordered_set<std::string>& home_exact() {
  static const auto& exact = *new const std::unordered_set<std::string>([] {
    std::unordered_set<std::string> set;
    static const char* const kHomeFolders[] = {
        "Desktop", "Documents", "Downloads",    "Music",  "Pictures", "Videos", "Templates", "Public",
        ".config", ".local",    ".local/share", ".cache", ".ssh",     ".gnupg", ".var",      "snap",
    };
    const std::vector<std::string> all_homes = homes();
    if (all_homes.empty()) return set;
    // Read without blocking: a FIFO or device in its place is no such file.
    std::string text;
    text_file::read_small(all_homes.front() + "/.config/user-dirs.dirs", MAX_USER_DIRS_BYTES, text);
    for (const std::string& home : all_homes) {
      set.insert(home);
      for (const char* name : kHomeFolders) set.insert(home + "/" + name);
      for (std::string& entry : user_dirs_entries(text, home)) set.insert(std::move(entry));
    }
    return set;
  }());
  return exact;
}

// Every mount point, as the table writes it and as the host sees it.
const std::unordered_set<std::string>& mount_points() {
  static const auto& points = *new const std::unordered_set<std::string>([] {
    std::unordered_set<std::string> set;
    for (const mounts::Mount& m : mounts::all()) {
      set.insert(normalize(m.point));
      set.insert(normalize(to_display_path(m.point)));
    }
    return set;
  }());
  return points;
}

bool is_mount_point(const std::string& path) { return mount_points().count(path) != 0; }

bool is_home_ancestor(const std::string& path) {
  for (const std::string& home : homes())
    if (home != path && is_inside(home, path)) return true;
  return false;
}

bool in_protected_tree(const std::string& path) {
  for (const std::string& tree : protected_trees())
    if (is_inside(path, tree)) return true;
  return false;
}

// Where the entry itself really lies: its folder resolved, its own name kept,
// so that a link is judged where it lives, never where it points. Nullopt
// when the folder exists but cannot be resolved.
std::optional<std::string> real_location(const std::string& path) {
  int error = 0;
  std::optional<std::string> parent = resolve(su::parent_of(path), &error);
  if (parent) return normalize(su::join_path(*parent, su::basename_of(path)));
  // Nothing can exist below a folder that is missing; and without the right
  // to search the folder, opening it for the deletion fails the same way.
  if (error == ENOENT || error == ENOTDIR || error == EACCES) return path;
  return std::nullopt;
}

// The home's own folders come first: the home of root is /root, which is
// also a folder of the system.
Refusal by_table(const std::string& path) {
  if (home_exact().count(path)) return Refusal::HomeFolder;
  if (system_exact().count(path)) return Refusal::SystemFolder;
  if (in_protected_tree(path)) return Refusal::SystemFolder;
  if (is_direct_child(path, "/home")) return Refusal::OtherUsersHome;
  return Refusal::None;
}

Refusal classify_location(const std::string& path) {
  if (const Refusal r = by_table(path); r != Refusal::None) return r;
  if (is_mount_point(path)) return Refusal::MountPoint;
  if (is_home_ancestor(path)) return Refusal::HoldsHome;
  return Refusal::None;
}

Refusal classify(const std::string& raw_path) {
  const std::string path = normalize(raw_path);
  if (path.empty() || path[0] != '/' || has_ambiguous_component(path)) return Refusal::UnclearPath;
  // A mount point that is also a folder of the system or of a home is
  // refused as that, which says more.
  if (is_mount_point(path)) {
    const Refusal r = by_table(path);
    return r != Refusal::None ? r : Refusal::MountPoint;
  }
  if (!is_writable_location(path)) return Refusal::ReadOnlyLocation;
  if (const Refusal r = by_table(path); r != Refusal::None) return r;
  if (is_home_ancestor(path)) return Refusal::HoldsHome;
  const std::optional<std::string> real = real_location(path);
  // A folder on the way that exists but cannot be resolved (a loop of
  // links): where the entry really lies is unknown.
  if (!real) return Refusal::UnclearPath;
  if (*real == path) return Refusal::None;
  return classify_location(*real);
}

}  // namespace

Refusal refusal(const std::string& path) { return classify(path); }

const char* refusal_text(Refusal refusal) {
  switch (refusal) {
    case Refusal::None:
      return nullptr;
    case Refusal::SystemFolder:
      return tr_noop("A system folder");
    case Refusal::HomeFolder:
      return tr_noop("Your home folder");
    case Refusal::HoldsHome:
      return tr_noop("Holds your home folder");
    case Refusal::MountPoint:
      return tr_noop("A mount point");
    case Refusal::OtherUsersHome:
      return tr_noop("Another user's home");
    case Refusal::ReadOnlyLocation:
      return tr_noop("Read-only location");
    case Refusal::UnclearPath:
      return tr_noop("Not a plain full path");
  }
  return tr_noop("A system folder");
}

bool is_protected(const std::string& path) { return classify(path) != Refusal::None; }

const char* reason_key(const std::string& path) { return refusal_text(classify(path)); }

std::vector<std::string> user_dirs_entries(const std::string& text, const std::string& home) {
  std::vector<std::string> entries;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string value = line.substr(eq + 1);
    if (value.size() > 1 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (su::starts_with(value, "$HOME/")) {
      if (!home.empty()) entries.push_back(normalize(home + value.substr(5)));
    } else if (su::starts_with(value, "/")) {
      entries.push_back(normalize(value));
    }
  }
  return entries;
}

}  // namespace deletion_guard

// SPDX-License-Identifier: GPL-3.0-or-later

#include "deletion_guard.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <unordered_set>

#include "i18n.h"
#include "keep_list.h"
#include "mounts.h"
#include "paths.h"
#include "strutil.h"
#include "text_file.h"

namespace deletion_guard {
namespace {

const char* const PROTECTED = tr_noop("Protected system location");
const char* const READ_ONLY = tr_noop("Read-only location");
const char* const OTHER_HOME = tr_noop("Another user's home directory");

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

// The home as given and, when a link leads there, as really located.
std::vector<std::string> home_and_real(const std::string& given) {
  std::vector<std::string> result;
  const std::string home = normalize(given);
  if (home.empty()) return result;
  result.push_back(home);
  int error = 0;
  if (std::optional<std::string> real = resolve(home, &error); real && *real != home) result.push_back(*real);
  return result;
}

// The home as configured and, when a link leads there, as really located.
std::vector<std::string> homes() { return home_and_real(real_home()); }

// The tables are never destroyed: a deletion abandoned on a location that
// did not answer may still judge a path while the process exits.
const std::vector<std::string>& protected_trees() {
  static const auto& trees = *new const std::vector<std::string>{
      "/boot", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32",        "/usr",
      "/etc",  "/proc", "/sys", "/dev", "/run",   "/snap",  "/var/lib/snapd",
  };
  return trees;
}

// The system folders protected themselves, while what lies below them is not.
const char* const kFixedExact[] = {"/", "/home", "/root", "/var", "/opt", "/srv", "/tmp", "/media", "/mnt"};

// The home and its well-known folders, at each place the home is reached.
std::vector<std::string> home_locations(const std::vector<std::string>& all_homes) {
  static const char* const kHomeFolders[] = {
      "Desktop", "Documents", "Downloads",    "Music",  "Pictures", "Videos", "Templates", "Public",
      ".config", ".local",    ".local/share", ".cache", ".ssh",     ".gnupg", ".var",      "snap",
  };
  std::vector<std::string> out;
  if (all_homes.empty()) return out;
  // Read without blocking: a FIFO or device in its place is no such file.
  std::string text;
  text_file::read_small(all_homes.front() + "/.config/user-dirs.dirs", MAX_USER_DIRS_BYTES, text);
  for (const std::string& home : all_homes) {
    out.push_back(home);
    for (const char* name : kHomeFolders) out.push_back(home + "/" + name);
    for (std::string& entry : user_dirs_entries(text, home)) out.push_back(std::move(entry));
  }
  return out;
}

const std::unordered_set<std::string>& protected_exact() {
  static const auto& exact = *new const std::unordered_set<std::string>([] {
    std::unordered_set<std::string> set(std::begin(kFixedExact), std::end(kFixedExact));
    for (std::string& location : home_locations(homes())) set.insert(std::move(location));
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

const char* classify_location(const std::string& path) {
  if (protected_exact().count(path)) return PROTECTED;
  if (in_protected_tree(path)) return PROTECTED;
  if (is_direct_child(path, "/home")) return OTHER_HOME;
  if (is_mount_point(path)) return PROTECTED;
  if (is_home_ancestor(path)) return PROTECTED;
  return nullptr;
}

const char* classify(const std::string& raw_path) {
  const std::string path = normalize(raw_path);
  if (path.empty() || path[0] != '/' || has_ambiguous_component(path)) return PROTECTED;
  if (is_mount_point(path)) return PROTECTED;
  if (!is_writable_location(path)) return READ_ONLY;
  if (protected_exact().count(path)) return PROTECTED;
  if (in_protected_tree(path)) return PROTECTED;
  if (is_direct_child(path, "/home")) return OTHER_HOME;
  if (is_home_ancestor(path)) return PROTECTED;
  const std::optional<std::string> real = real_location(path);
  if (!real) return PROTECTED;
  if (*real != path)
    if (const char* key = classify_location(*real)) return key;
  // What the user keeps, by the path as written and as really located.
  keep_list::resolve();
  if (keep_list::refuses(path) || keep_list::refuses(*real)) return KEPT_BY_YOU;
  return nullptr;
}

}  // namespace

bool holds_protected(const std::string& raw_folder, const std::string& home) {
  const std::string folder = normalize(raw_folder);
  if (folder.empty() || folder[0] != '/' || has_ambiguous_component(folder)) return true;
  for (const char* location : kFixedExact)
    if (is_inside(location, folder)) return true;
  for (const std::string& tree : protected_trees())
    if (is_inside(folder, tree) || is_inside(tree, folder)) return true;
  const std::vector<std::string> all_homes = home_and_real(home);
  for (const std::string& location : home_locations(all_homes))
    if (is_inside(location, folder)) return true;
  // Not refused by the deletion, which leaves it to the user; but no tool
  // keeps a folder of its own that holds the state of every other.
  for (const std::string& h : all_homes)
    if (is_inside(h + "/.local/state", folder)) return true;
  return is_direct_child(folder, "/home");
}

bool is_protected(const std::string& path) { return classify(path) != nullptr; }

const char* reason_key(const std::string& path) { return classify(path); }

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

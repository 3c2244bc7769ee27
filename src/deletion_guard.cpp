// SPDX-License-Identifier: GPL-3.0-or-later

#include "deletion_guard.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>

#include "i18n.h"
#include "keep_list.h"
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

const std::unordered_set<std::string>& home_exact() {
  static const auto& exact = *new const std::unordered_set<std::string>([] {
    std::unordered_set<std::string> set;
    for (std::string& location : home_locations(homes())) set.insert(std::move(location));
    return set;
  }());
  return exact;
}

// Why a folder protected itself is: the home's own folders first, for the
// home of root is /root, which is also a folder of the system.
Refusal exact_refusal(const std::string& path) {
  if (home_exact().count(path)) return Refusal::HomeFolder;
  if (protected_exact().count(path)) return Refusal::SystemFolder;
  return Refusal::None;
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

// The protected places named by their paths, mount points aside.
Refusal by_table(const std::string& path) {
  if (const Refusal r = exact_refusal(path); r != Refusal::None) return r;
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

// Where the entry itself really lies: its folder resolved, its own name kept,
// so that a link is judged where it lives, never where it points. Nullopt
// when the folder exists but cannot be resolved.
std::optional<std::string> real_location(const std::string& path, int* error) {
  std::optional<std::string> parent = resolve(su::parent_of(path), error);
  if (parent) return normalize(su::join_path(*parent, su::basename_of(path)));
  // Nothing can exist below a folder that is missing; and without the right
  // to search the folder, opening it for the deletion fails the same way.
  if (*error == ENOENT || *error == ENOTDIR || *error == EACCES) return path;
  return std::nullopt;
}

// Longer than the system takes in one call, as a whole or in one component.
bool too_long(const std::string& path) {
  if (path.size() >= PATH_MAX) return true;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end - start > NAME_MAX) return true;
    start = end + 1;
  }
  return false;
}

// A folder as the file system knows it, whatever path leads there.
struct FolderId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator<(const FolderId& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

std::optional<FolderId> id_of(const std::string& path, bool follow) {
  struct stat st;
  const int flags = AT_NO_AUTOMOUNT | (follow ? 0 : AT_SYMLINK_NOFOLLOW);
  if (::fstatat(AT_FDCWD, path.c_str(), &st, flags) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return FolderId{st.st_dev, st.st_ino};
}

// Every protected folder by identity, so that no other name for it (a bind
// mount, a link, a second mount of the same file system) passes: the
// folders protected themselves with their reasons, and the roots of the
// protected trees.
struct Identities {
  std::map<FolderId, Refusal> exact;
  std::set<FolderId> trees;
};

const Identities& identities() {
  static const auto& ids = *new const Identities([] {
    Identities t;
    for (const std::string& p : protected_exact())
      if (std::optional<FolderId> id = id_of(p, true)) t.exact.emplace(*id, exact_refusal(p));
    for (const std::string& home : homes())
      for (std::string p = su::parent_of(home); !p.empty(); p = su::parent_of(p)) {
        if (std::optional<FolderId> id = id_of(p, true)) t.exact.emplace(*id, Refusal::HoldsHome);
        if (p == "/") break;
      }
    // The other users' homes; emplace keeps the user's own as protected.
    if (DIR* dir = ::opendir("/home")) {
      while (const struct dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (std::optional<FolderId> id = id_of("/home/" + name, false)) t.exact.emplace(*id, Refusal::OtherUsersHome);
      }
      ::closedir(dir);
    }
    for (const std::string& tree : protected_trees())
      if (std::optional<FolderId> id = id_of(tree, true)) t.trees.insert(*id);
    return t;
  }());
  return ids;
}

// The mount a folder lies on, as statx names it; 0 when it cannot tell.
uint64_t mount_id_of(const std::string& path, int flags, dev_t* dev) {
  struct statx stx;
  if (::statx(AT_FDCWD, path.c_str(), flags | AT_NO_AUTOMOUNT, STATX_MNT_ID, &stx) != 0) return 0;
  *dev = makedev(stx.stx_dev_major, stx.stx_dev_minor);
  return (stx.stx_mask & STATX_MNT_ID) ? stx.stx_mnt_id : 0;
}

// Whether the entry is the top of a mount, also one bound from a folder of
// the same file system, which no path text and no device number tells.
bool is_mount_root(const std::string& path) {
  dev_t dev = 0, parent_dev = 0;
  const uint64_t id = mount_id_of(path, AT_SYMLINK_NOFOLLOW, &dev);
  const uint64_t parent_id = mount_id_of(su::parent_of(path), 0, &parent_dev);
  if (id && parent_id) return id != parent_id;
  return dev != parent_dev;
}

const mounts::Mount* mount_by_id(const std::vector<mounts::Mount>& table, uint64_t id) {
  for (const mounts::Mount& m : table)
    if (m.id == id) return &m;
  return nullptr;
}

// The path by which the file system's own mount shows the folder, when the
// folder lies in a second view of it (a bind mount of one of its folders, or
// the whole of it mounted again): ~/mnt/h/Documents for a home bound at
// ~/mnt/h reads as ~/Documents. Nullopt when the folder's mount is the
// first to show it, or when the table does not say.
std::optional<std::string> through_mounts(const std::string& folder) {
  dev_t dev = 0;
  const uint64_t id = mount_id_of(folder, 0, &dev);
  if (id == 0) return std::nullopt;
  const std::vector<mounts::Mount>* table = &mounts::all();
  std::vector<mounts::Mount> now;
  const mounts::Mount* view = mount_by_id(*table, id);
  if (!view) {
    // Mounted since the table was read.
    now = mounts::current();
    table = &now;
    view = mount_by_id(now, id);
  }
  if (!view || !is_inside(folder, normalize(view->point))) return std::nullopt;
  const mounts::Mount* first = nullptr;
  for (const mounts::Mount& m : *table)
    if (m.device == view->device && is_inside(view->root, m.root)) {
      first = &m;
      break;
    }
  if (!first || first == view) return std::nullopt;
  const std::string root_below = view->root.substr(first->root == "/" ? 0 : first->root.size());
  const std::string below = folder.substr(normalize(view->point).size());
  return normalize(to_display_path(normalize(first->point + "/" + root_below + "/" + below)));
}

// What the folders themselves are: the entry by its identity, and each
// folder above it against the protected trees, whatever names lead there.
Refusal classify_identity(const std::string& real) {
  const Identities& ids = identities();
  if (std::optional<FolderId> id = id_of(real, false)) {
    if (const auto it = ids.exact.find(*id); it != ids.exact.end()) return it->second;
    if (ids.trees.count(*id)) return Refusal::SystemFolder;
    if (is_mount_root(real)) return Refusal::MountPoint;
  }
  const std::string folder = su::parent_of(real);
  for (std::string p = folder; !p.empty(); p = su::parent_of(p)) {
    if (std::optional<FolderId> id = id_of(p, true); id && ids.trees.count(*id)) return Refusal::SystemFolder;
    if (p == "/") break;
  }
  if (std::optional<std::string> seen = through_mounts(folder)) {
    const std::string entry = su::join_path(*seen, su::basename_of(real));
    if (in_protected_tree(entry)) return Refusal::SystemFolder;
    if (const Refusal r = classify_location(entry); r != Refusal::None) return r;
  }
  return Refusal::None;
}


Refusal classify(const std::string& raw_path) {
  const std::string path = normalize(raw_path);
  if (path.empty() || path[0] != '/' || has_ambiguous_component(path)) return Refusal::UnclearPath;
  if (too_long(path)) return Refusal::TooLong;
  // A mount point that is also a folder of the system or of a home is
  // refused as that, which says more.
  if (is_mount_point(path)) {
    const Refusal r = by_table(path);
    return r != Refusal::None ? r : Refusal::MountPoint;
  }
  if (!is_writable_location(path)) return Refusal::ReadOnlyLocation;
  if (const Refusal r = by_table(path); r != Refusal::None) return r;
  if (is_home_ancestor(path)) return Refusal::HoldsHome;
  int error = 0;
  const std::optional<std::string> real = real_location(path, &error);
  // A folder on the way that exists but cannot be resolved (a loop of
  // links): where the entry really lies is unknown.
  if (!real) return error == ENAMETOOLONG ? Refusal::TooLong : Refusal::UnclearPath;
  if (*real != path)
    if (const Refusal r = classify_location(*real); r != Refusal::None) return r;
  if (const Refusal r = classify_identity(*real); r != Refusal::None) return r;
  // What the user keeps, by the path as written and as really located.
  keep_list::resolve();
  if (keep_list::refuses(path) || keep_list::refuses(*real)) return Refusal::KeptByYou;
  const std::vector<std::string> tokens = sign_in_files();
  if (holds_sign_in(path, tokens) || holds_sign_in(*real, tokens)) return Refusal::SignInToken;
  return Refusal::None;
}

// An absolute folder from a variable the host's tools read; none in a
// sandbox, where the program does not see the host's environment.
std::string folder_variable(const char* name) {
  if (running_in_snap() || running_in_flatpak()) return {};
  const char* v = std::getenv(name);
  if (!v || v[0] != '/') return {};
  return normalize(v);
}

}  // namespace

bool holds_protected(const std::string& raw_folder, const std::string& home) {
  const std::string written = normalize(raw_folder);
  if (written.empty() || written[0] != '/' || has_ambiguous_component(written)) return true;
  // As written and, when it lies in a second view of a file system (the home
  // or "/" bound elsewhere), as the file system's own mount shows it.
  std::vector<std::string> forms = {written};
  if (std::optional<std::string> seen = through_mounts(written)) forms.push_back(*seen);
  const std::vector<std::string> all_homes = home_and_real(home);
  const std::vector<std::string> home_folders = home_locations(all_homes);
  for (const std::string& folder : forms) {
    for (const char* location : kFixedExact)
      if (is_inside(location, folder)) return true;
    for (const std::string& tree : protected_trees())
      if (is_inside(folder, tree) || is_inside(tree, folder)) return true;
    for (const std::string& location : home_folders)
      if (is_inside(location, folder)) return true;
    // Not refused by the deletion, which leaves it to the user; but no tool
    // keeps a folder of its own that holds the state of every other.
    for (const std::string& h : all_homes)
      if (is_inside(h + "/.local/state", folder)) return true;
    if (is_direct_child(folder, "/home")) return true;
  }
  return false;
}

const char* projects_folder_refusal(const std::string& raw_folder, const std::string& home) {
  static const char* const NOT_YOURS =
      tr_noop("This folder holds the system's or other users' files, so it cannot be the projects folder");
  std::vector<std::string> forms = {normalize(raw_folder)};
  int error = 0;
  if (std::optional<std::string> real = resolve(forms.front(), &error); real && *real != forms.front())
    forms.push_back(*real);
  const std::vector<std::string> all_homes = home_and_real(home);
  for (const std::string& folder : forms) {
    if (folder.empty() || folder[0] != '/' || has_ambiguous_component(folder)) return NOT_YOURS;
    for (const char* location : kFixedExact)
      if (folder == location) return NOT_YOURS;
    if (in_protected_tree(folder)) return NOT_YOURS;
    for (const std::string& h : all_homes)
      if (folder != h && is_inside(h, folder)) return NOT_YOURS;
  }
  return nullptr;
}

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
    case Refusal::TooLong:
      return tr_noop("Path too long");
    case Refusal::KeptByYou:
      return KEPT_BY_YOU;
    case Refusal::SignInToken:
      return tr_noop("Holds a sign-in token");
  }
  return tr_noop("A system folder");
}

std::vector<std::string> sign_in_files() {
  std::vector<std::string> written;
  const std::string home = real_home();
  if (home.empty()) return written;
  const std::string cache = [&] {
    const std::string xdg = folder_variable("XDG_CACHE_HOME");
    return xdg.empty() ? su::join_path(home, ".cache") : xdg;
  }();
  // The usual place is protected whatever the variables say now: a token
  // saved before HF_HOME was set stays there.
  std::vector<std::string> hf_homes = {su::join_path(cache, "huggingface")};
  if (const std::string hf_home = folder_variable("HF_HOME"); !hf_home.empty()) hf_homes.push_back(hf_home);
  for (const std::string& hf_home : hf_homes) {
    written.push_back(su::join_path(hf_home, "token"));
    written.push_back(su::join_path(hf_home, "stored_tokens"));
  }
  if (const std::string token_path = folder_variable("HF_TOKEN_PATH"); !token_path.empty())
    written.push_back(token_path);
  written.push_back(su::join_path(home, ".huggingface/token"));
  std::vector<std::string> files;
  for (const std::string& file : written) {
    struct stat st;
    if (::lstat(to_scan_path(file).c_str(), &st) != 0) continue;
    files.push_back(file);
    int error = 0;
    if (const std::optional<std::string> real = real_location(file, &error); real && *real != file)
      files.push_back(*real);
  }
  return files;
}

bool holds_sign_in(const std::string& path, const std::vector<std::string>& files) {
  const std::string p = normalize(path);
  for (const std::string& file : files)
    if (is_inside(file, p)) return true;
  return false;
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

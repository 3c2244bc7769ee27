// SPDX-License-Identifier: GPL-3.0-or-later

#include "paths.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>

#include "deadline.h"

#include "strutil.h"

namespace {

const char* const LEGACY_APP_NAME = "Drossmere";
const char* const APP_NAME = "Brellvane";
// A literal rather than a std::string: walks abandoned at exit may still map
// paths while static objects are being destroyed.
constexpr char HOSTFS[] = "/var/lib/snapd/hostfs";
constexpr size_t HOSTFS_LEN = sizeof(HOSTFS) - 1;

bool has_hostfs_prefix(const std::string& p) { return p.compare(0, HOSTFS_LEN, HOSTFS) == 0; }

const char* env_or_null(const char* name) {
  const char* v = std::getenv(name);
  return (v && *v) ? v : nullptr;
}

bool path_exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

void migrate_legacy_config(const std::string& dir, const std::string& base) {
  const std::string target = dir + "/settings.json";
  const std::string legacy = base + "/" + LEGACY_APP_NAME + "/settings.json";
  if (!path_exists(target) && path_exists(legacy)) ::rename(legacy.c_str(), target.c_str());
}

bool reachable_directly(const std::string& p) {
  const std::string home = real_home();
  if (!home.empty() && (p == home || su::starts_with(p, home + "/"))) return true;
  static const char* const kMedia[] = {"/media/", "/mnt/", "/run/media/"};
  for (const char* prefix : kMedia)
    if (su::starts_with(p, prefix)) return true;
  return p == "/media" || p == "/mnt" || p == "/run/media";
}

}  // namespace

std::string real_home() {
  if (const char* v = env_or_null("SNAP_REAL_HOME")) return v;
  if (const char* v = env_or_null("HOME")) return v;
  if (const struct passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir)
    return pw->pw_dir;
  return std::string();
}

std::string home_as_tilde(const std::string& path, const std::string& home) {
  std::string_view root = home;
  while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
  // A home at the root or nowhere shortens nothing.
  if (root.size() < 2 || root.front() != '/') return path;
  if (path.compare(0, root.size(), root) != 0) return path;
  if (path.size() == root.size()) return "~";
  if (path[root.size()] != '/') return path;
  return "~" + path.substr(root.size());
}

namespace {

// The folder that holds the configuration directory, or empty when neither
// variable is set.
std::string config_base() {
  if (const char* v = env_or_null("XDG_CONFIG_HOME")) return v;
  if (const char* home = env_or_null("HOME")) return std::string(home) + "/.config";
  return std::string();
}

}  // namespace

std::string config_dir_location() {
  const std::string base = config_base();
  return base.empty() ? "." : base + "/" + APP_NAME;
}

std::string config_dir() {
  const std::string base = config_base();
  if (base.empty()) return ".";
  const std::string dir = base + "/" + APP_NAME;
  ::mkdir(base.c_str(), 0700);
  ::mkdir(dir.c_str(), 0700);
  migrate_legacy_config(dir, base);
  return dir;
}

bool running_in_snap() {
  static const bool in_snap = env_or_null("SNAP") && env_or_null("SNAP_NAME");
  return in_snap;
}

bool running_in_flatpak() {
  static const bool in_flatpak = path_exists("/.flatpak-info");
  return in_flatpak;
}

bool hostfs_available() {
  static const bool available = [] {
    if (!running_in_snap()) return false;
    DIR* d = ::opendir(HOSTFS);
    if (!d) return false;
    ::closedir(d);
    return true;
  }();
  return available;
}

std::string to_scan_path(const std::string& display_path) {
  if (!hostfs_available()) return display_path;
  if (display_path.empty() || display_path[0] != '/') return display_path;
  if (reachable_directly(display_path)) return display_path;
  if (has_hostfs_prefix(display_path) &&
      (display_path.size() == HOSTFS_LEN || display_path[HOSTFS_LEN] == '/'))
    return display_path;
  return HOSTFS + display_path;
}

std::string to_display_path(const std::string& scan_path) {
  // Only the whole component counts: /var/lib/snapd/hostfsX is another path.
  if (!has_hostfs_prefix(scan_path)) return scan_path;
  if (scan_path.size() > HOSTFS_LEN && scan_path[HOSTFS_LEN] != '/') return scan_path;
  std::string rest = scan_path.substr(HOSTFS_LEN);
  return rest.empty() ? std::string("/") : rest;
}

bool is_writable_location(const std::string& display_path) {
  if (running_in_snap()) return reachable_directly(display_path);
  return true;
}

namespace {

// The paths whose stat has not returned, shared with the threads that ask.
// Never destroyed: a thread stuck on a dead mount may return while static
// objects are being destroyed.
struct Asking {
  std::mutex m;
  std::set<std::string> paths;
};

Asking& asking() {
  static Asking* const a = new Asking;
  return *a;
}

}  // namespace

std::vector<FolderStat> stat_folders(const std::vector<std::string>& paths, double seconds) {
  std::vector<std::function<FolderStat()>> works;
  std::vector<size_t> asked;  // index into paths of each piece of work
  for (size_t i = 0; i < paths.size(); ++i) {
    {
      std::lock_guard<std::mutex> lock(asking().m);
      if (!asking().paths.insert(paths[i]).second) continue;
    }
    // Lets go of the path once the work is gone: after it ran, or when no
    // thread could be had for it.
    std::shared_ptr<void> done(nullptr, [path = paths[i]](void*) {
      std::lock_guard<std::mutex> lock(asking().m);
      asking().paths.erase(path);
    });
    works.push_back([path = paths[i], done = std::move(done)]() mutable {
      FolderStat out;
      struct stat st;
      if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        out.answer = FolderStat::Answer::NotFolder;
      } else {
        out.answer = FolderStat::Answer::Folder;
        out.dev = st.st_dev;
        out.ino = st.st_ino;
      }
      // Let go of the path before the answer is handed back: a question
      // asked right after it must be asked again, not taken for one that
      // is still waiting.
      done.reset();
      return out;
    });
    asked.push_back(i);
  }
  std::vector<FolderStat> out(paths.size());
  const std::vector<FolderStat> answers = deadline::run_each<FolderStat>(seconds, FolderStat{}, std::move(works));
  for (size_t k = 0; k < asked.size(); ++k) out[asked[k]] = answers[k];
  return out;
}

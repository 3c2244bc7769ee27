// SPDX-License-Identifier: GPL-3.0-or-later

#include "mounts.h"

#include <cstdlib>
#include <string_view>
#include <unordered_set>

#include "paths.h"
#include "strutil.h"
#include "text_file.h"

namespace mounts {
namespace {

// Turns the kernel's mount table into Mount rows and answers questions about them. Text is cut
// into lines, then fields, and escapes are decoded only after that, so a space inside a mount
// point cannot split a field. all() keeps its first reading, and the calls that take no table work
// on it, so later mounts show up only in current(). lookup() and for_path() return pointers into
// the table they searched, which must outlive them.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool is_octal(char c) { return c >= '0' && c <= '7'; }

// A point is p itself or lies below it.
bool at_or_below(const std::string& point, const std::string& p) {
  // The added "/" keeps "/snapshots" from counting as below "/snap".
  return point == p || su::starts_with(point, p + "/");
}

// Far beyond any real table: a few thousand mounts take a megabyte or two.
constexpr size_t MAX_MOUNTINFO_BYTES = 64 << 20;

std::vector<Mount> read_mountinfo() {
  std::string text;
  text_file::read_small("/proc/self/mountinfo", MAX_MOUNTINFO_BYTES, text);
  return parse_mountinfo(text);
}

// Null counts as a root too, so for_path() keeps looking when no row held the path.
bool matches_only_a_root(const Mount* m) { return m == nullptr || to_display_path(m->point) == "/"; }

}  // namespace

std::string unescape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // Three characters must remain after the backslash; a shorter or non-octal tail such as "\04"
    // is copied as it stands.
    if (s[i] == '\\' && s.size() - i > 3 && is_octal(s[i + 1]) && is_octal(s[i + 2]) && is_octal(s[i + 3])) {
      // "\040" gives (0 * 8 + 4) * 8 + 0 = 32, a space.
      int value = ((s[i + 1] - '0') * 8 + (s[i + 2] - '0')) * 8 + (s[i + 3] - '0');
      out.push_back(static_cast<char>(value & 0xFF));
      // With the loop's own step this passes all four characters, so a decoded backslash never
      // starts another escape: "\134040" becomes "\040".
      i += 3;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

bool parse_mountinfo_line(const std::string& line, Mount& out) {
  std::vector<std::string_view> fields;
  std::vector<std::string_view> rest;
  bool separator_seen = false;
  std::string_view text(line);
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    if (start == i) break;
    std::string_view token = text.substr(start, i - start);
    // The number of fields before the "-" varies, so type and source are counted from it. Only the
    // first "-" separates; a later one is an ordinary field.
    if (!separator_seen && token == "-")
      separator_seen = true;
    else
      (separator_seen ? rest : fields).push_back(token);
  }
  // Checked before the first write, so out is untouched when the line is refused.
  if (!separator_seen || fields.size() < 6 || rest.size() < 2) return false;
  const std::string_view options = fields[5];
  out.point = unescape(std::string(fields[4]));
  out.fs_type = std::string(rest[0]);
  out.source = unescape(std::string(rest[1]));
  // Only the first option is looked at: "ro,nosuid" is read-only, "rw,nosuid" is not.
  out.read_only = options == "ro" || options.substr(0, 3) == "ro,";
  out.id = std::strtoull(std::string(fields[0]).c_str(), nullptr, 10);
  out.device = std::string(fields[2]);
  out.root = unescape(std::string(fields[3]));
  return true;
}

std::vector<Mount> parse_mountinfo(const std::string& text) {
  std::vector<Mount> table;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The last line may lack its newline.
    if (end == std::string::npos) end = text.size();
    Mount m;
    if (parse_mountinfo_line(text.substr(start, end - start), m)) table.push_back(std::move(m));
    start = end + 1;
  }
  return table;
}

std::vector<Mount> current() { return read_mountinfo(); }

// The static is initialised once, even when several threads make the first call together.
const std::vector<Mount>& all() {
  // Never destroyed: a guard's check abandoned at its time limit may still
  // read it while the program ends.
  static const auto& table = *new const std::vector<Mount>(read_mountinfo());
  return table;
}

bool is_pseudo_fs(const std::string& fs_type) {
  static const std::unordered_set<std::string> pseudo = {
      "proc",       "sysfs",    "devtmpfs",  "devpts",      "cgroup",     "cgroup2",
      "pstore",     "bpf",      "tracefs",   "debugfs",     "securityfs", "configfs",
      "fusectl",    "hugetlbfs", "mqueue",   "efivarfs",    "binfmt_misc", "autofs",
      "rpc_pipefs", "nsfs",     "selinuxfs", "ramfs",       "swap",
  };
  return pseudo.count(fs_type) != 0;
}

bool is_risky_fs(const std::string& fs_type) {
  static const std::unordered_set<std::string> risky = {
      "nfs", "nfs4", "cifs", "smb3", "smbfs", "afs", "ceph", "glusterfs", "9p", "sshfs", "davfs", "ftpfs", "curlftpfs",
  };
  // The prefix takes in "fuse.sshfs" and also "fuseblk".
  return risky.count(fs_type) != 0 || su::starts_with(fs_type, "fuse");
}

bool is_image_fs(const std::string& fs_type) {
  return fs_type == "squashfs" || fs_type == "erofs" || fs_type == "iso9660";
}

const Mount* lookup(const std::vector<Mount>& table, const std::string& path) {
  const Mount* best = nullptr;
  size_t best_len = 0;
  for (const Mount& m : table) {
    // "/" needs its own test, since appending a slash would give "//".
    bool holds = m.point == "/" || m.point == path || su::starts_with(path, m.point + "/");
    // For "/home/a", "/home" (5) beats "/" (1); >= lets a later row of equal length win.
    if (holds && m.point.size() >= best_len) {
      best = &m;
      best_len = m.point.size();
    }
  }
  return best;
}

// Inside a Snap the sandbox's own root and the host's root seen through the
// host file system both hold every path; a real mount on either side wins.
const Mount* for_path(const std::vector<Mount>& table, const std::string& path) {
  const Mount* m = lookup(table, path);
  if (!matches_only_a_root(m)) return m;
  for (const std::string& form : {to_scan_path(path), to_display_path(path)}) {
    if (form == path) continue;
    const Mount* other = lookup(table, form);
    if (!matches_only_a_root(other)) return other;
  }
  // No form found a more specific mount, so the first answer stands, a root or null.
  return m;
}

const Mount* for_path(const std::string& path) { return for_path(all(), path); }

std::vector<Mount> scannable_roots(const std::vector<Mount>& table) {
  static const char* const kNoise[] = {"/run", "/usr", "/etc", "/dev", "/proc", "/sys", "/boot", "/var"};
  std::vector<Mount> roots;
  std::unordered_set<std::string> seen_points;
  std::unordered_set<std::string> seen_sources;
  for (const Mount& m : table) {
    if (is_pseudo_fs(m.fs_type) || m.fs_type == "tmpfs") continue;
    if (at_or_below(m.point, "/snap") || m.fs_type == "squashfs" || at_or_below(m.point, "/var/lib/snapd") ||
        at_or_below(m.point, "/var/snap"))
      continue;
    bool noise = false;
    for (const char* p : kNoise)
      if (at_or_below(m.point, p)) noise = true;
    // "/run/media" is the exception to "/run": a disk mounted below it stays, while "/run/user" is
    // dropped.
    if (noise && !at_or_below(m.point, "/run/media")) continue;
    if (seen_points.count(m.point)) continue;
    const bool device = su::starts_with(m.source, "/dev/");
    // Only "/dev/" sources are compared, as unrelated mounts may share another source name. With
    // one device at "/" and then "/home", only "/" is listed.
    if (device && seen_sources.count(m.source)) continue;
    // Noted only for rows that are kept, so one dropped for its device does not block its mount
    // point.
    seen_points.insert(m.point);
    if (device) seen_sources.insert(m.source);
    roots.push_back(m);
  }
  return roots;
}

std::vector<Mount> scannable_roots() { return scannable_roots(all()); }

}  // namespace mounts

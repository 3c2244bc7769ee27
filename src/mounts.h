// SPDX-License-Identifier: GPL-3.0-or-later
// The file systems mounted in this process's view of the system, read once
// from /proc/self/mountinfo: which points are mounts (the deletion guard
// refuses to delete them), which mount holds a path, which file-system types
// are pseudo, network or image file systems, and which mounts hold user data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mounts {

struct Mount {
  std::string point;    // octal escapes decoded
  std::string fs_type;  // as the kernel names it: ext4, tmpfs, fuse.sshfs
  std::string source;   // escapes decoded: /dev/nvme0n1p2, server:/share, proc
  bool read_only = false;
  uint64_t id = 0;      // the kernel's mount id, as statx reports it
  std::string device;   // "major:minor" of the file system
  std::string root;     // the folder of the file system shown at point, escapes decoded
};

// The table as read on the first call, in the kernel's order.
const std::vector<Mount>& all();
// The table as it stands now, read again on every call.
std::vector<Mount> current();

bool is_pseudo_fs(const std::string& fs_type);
// Network and FUSE file systems.
bool is_risky_fs(const std::string& fs_type);
bool is_image_fs(const std::string& fs_type);

// Mounts that hold user data, each mount point and each device once.
std::vector<Mount> scannable_roots();
// The mount that holds path, aware of the Snap host mapping; null for an
// empty table. The pointer stays valid for the life of the process.
const Mount* for_path(const std::string& path);

// The same work on text and tables given by the caller, for tests and fuzzing.
// Decodes the kernel's \ooo escapes; anything else is copied.
std::string unescape(const std::string& s);
// One mountinfo line; false for a malformed line, which is skipped.
bool parse_mountinfo_line(const std::string& line, Mount& out);
std::vector<Mount> parse_mountinfo(const std::string& text);
// The row with the longest mount point holding path; on equal length the
// later row, which hides the earlier ones.
const Mount* lookup(const std::vector<Mount>& table, const std::string& path);
const Mount* for_path(const std::vector<Mount>& table, const std::string& path);
std::vector<Mount> scannable_roots(const std::vector<Mount>& table);

}  // namespace mounts

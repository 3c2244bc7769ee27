// SPDX-License-Identifier: GPL-3.0-or-later
// The folders and files the user keeps: never offered for deletion, never
// deleted, nor anything inside them, nor any folder that holds one. The list
// itself lives in the settings; this is the process-wide copy that the
// window, the command line and the deletion guard consult, so that what the
// interface shows as kept and what the guard refuses are the same thing.
//
// Any thread. The copy is an immutable snapshot replaced whole by set(); the
// guard may read it on threads that outlive the App, so it is never
// destroyed.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace keep_list {

// The path a kept entry is stored under: made absolute against the working
// folder when relative, runs of "/" collapsed, no trailing "/". Empty when
// it cannot be one (empty, a NUL byte, "." or ".." as a component).
std::string normalized(const std::string& path);

// Replaces the list (normalized paths, as the settings hold them). Looks at
// nothing on disk.
void set(const std::vector<std::string>& paths);
std::vector<std::string> paths();

// Notes where each kept path really lies and which folder it is (device and
// inode), so that a link, a bind mount or a parent renamed afterwards
// cannot present it under another name. Reads the disk: called off the main
// thread, and by the guard before it judges. Paths whose location does not
// answer are left for the next call.
void resolve();

// The kept path that covers path — path itself or a folder above it — as
// written, without reading the disk; empty when none does. For showing.
std::string covering(const std::string& path);

// Whether deleting the path at real_path (its folder resolved by realpath)
// would lose something kept: it is kept, lies inside a kept folder, or
// holds a kept path. Reads the identities of real_path and the folders
// above it.
bool refuses(const std::string& real_path);

// Whether the file or folder with this identity is a kept one: for walks
// that meet it below a folder they delete.
bool is_kept(dev_t dev, ino_t ino);

}  // namespace keep_list

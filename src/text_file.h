// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and replacing the program's own small text files (settings,
// window geometry) so that a damaged, hostile or half-written file can
// neither hang nor crash the reader, and a failed write never destroys the
// previous file.
#pragma once

#include <cstddef>
#include <string>

namespace text_file {

// The whole content of the regular file at path, if it holds at most
// max_bytes. False for a missing or unreadable file, a directory, a device
// or pipe (opened without blocking), or a larger file.
bool read_small(const std::string& path, size_t max_bytes, std::string& content);

// Writes content to path + ".tmp", flushes it to disk and renames it over
// path. On any failure the previous file stays as it was and the
// temporary file is removed.
bool replace(const std::string& path, const std::string& content);

}  // namespace text_file

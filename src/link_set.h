// SPDX-License-Identifier: GPL-3.0-or-later
// Remembers which multiply-linked files one measurement has already counted.
// Keys are the exact (device, inode) pair: folding both into one 64-bit number
// would let two different files on a 64-bit-inode file system share a key, and
// the second would go uncounted.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <unordered_set>

namespace scanner {

struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FileId&) const = default;
};

struct FileIdHash {
  size_t operator()(const FileId& id) const noexcept {
    return static_cast<size_t>(static_cast<uint64_t>(id.ino) ^ (static_cast<uint64_t>(id.dev) * 0x9E3779B97F4A7C15ull));
  }
};

class LinkSet {
 public:
  // Whether a file is to be counted now: always with fewer than two links,
  // otherwise only the first time its (device, inode) pair is met.
  bool first_time(dev_t dev, ino_t ino, nlink_t nlink) { return nlink < 2 || m_seen.insert({dev, ino}).second; }

 private:
  std::unordered_set<FileId, FileIdHash> m_seen;
};

}  // namespace scanner

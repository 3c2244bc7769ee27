// SPDX-License-Identifier: GPL-3.0-or-later
// Remembers which multiply-linked files one measurement has already counted.
// Keys are the exact (device, inode) pair: folding both into one 64-bit number
// would let two different files on a 64-bit-inode file system share a key, and
// the second would go uncounted. Files with a single link are never kept, and
// a store of hard-linked packages (pnpm's) costs about 9 bytes per file: one
// open-addressed table of inode numbers per device, most entries spanning one.
// Not thread-safe: a walk shared by several workers guards it with a mutex.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace scanner {

class LinkSet {
 public:
  // Whether a file is to be counted now: always with fewer than two links,
  // otherwise only the first time its (device, inode) pair is met.
  bool first_time(dev_t dev, ino_t ino, nlink_t nlink) {
    if (nlink < 2) return true;
    for (auto& [d, inodes] : m_devices)
      if (d == dev) return inodes.insert(static_cast<uint64_t>(ino));
    m_devices.emplace_back(dev, Inodes{});
    return m_devices.back().second.insert(static_cast<uint64_t>(ino));
  }

 private:
  // Linear probing in a power-of-two table at most seven eighths full; 0
  // marks a free slot, so inode 0 is remembered apart.
  class Inodes {
   public:
    bool insert(uint64_t ino) {
      if (ino == 0) return !std::exchange(m_has_zero, true);
      if (m_count + 1 > m_slots.size() - m_slots.size() / 8) grow();
      if (!place(m_slots, ino)) return false;
      ++m_count;
      return true;
    }

   private:
    static constexpr size_t kFirstSize = 64;

    // False when `ino` is there already.
    static bool place(std::vector<uint64_t>& slots, uint64_t ino) {
      const size_t mask = slots.size() - 1;
      // Fibonacci hashing: neighbouring inode numbers land far apart.
      for (size_t i = static_cast<size_t>((ino * 0x9E3779B97F4A7C15ull) >> 32) & mask;; i = (i + 1) & mask) {
        if (slots[i] == ino) return false;
        if (slots[i] == 0) {
          slots[i] = ino;
          return true;
        }
      }
    }

    void grow() {
      std::vector<uint64_t> bigger(m_slots.empty() ? kFirstSize : m_slots.size() * 2, 0);
      for (uint64_t ino : m_slots)
        if (ino != 0) place(bigger, ino);
      m_slots = std::move(bigger);
    }

    std::vector<uint64_t> m_slots;
    size_t m_count = 0;
    bool m_has_zero = false;
  };

  std::vector<std::pair<dev_t, Inodes>> m_devices;
};

}  // namespace scanner

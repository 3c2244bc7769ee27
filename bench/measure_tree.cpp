// SPDX-License-Identifier: GPL-3.0-or-later
// Measures each path given with scanner::measure, no time limit, and prints
// "<bytes>\t<newest_mtime>\t<path>" per path.
#include <cinttypes>
#include <cstdio>

#include "scanner.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PATH...\n", argv[0]);
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    const scanner::Measure m = scanner::measure(argv[i], nullptr);
    std::printf("%" PRId64 "\t%lld\t%s\n", m.bytes, static_cast<long long>(m.newest_mtime), argv[i]);
  }
  return 0;
}

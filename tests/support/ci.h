// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the tests run in the project's CI (CI=true). There, everything the
// set-up script installs and the repository holds is present, so a test that
// misses one of them fails instead of skipping.
#pragma once

#include <cstdlib>
#include <cstring>

inline bool on_ci() {
  const char* ci = std::getenv("CI");
  return ci && std::strcmp(ci, "true") == 0;
}

// Skips the test for `reason`, or fails it in CI.
#define SKIP_OUTSIDE_CI(reason)           \
  do {                                    \
    if (on_ci()) FAIL() << (reason);      \
    GTEST_SKIP() << (reason);             \
  } while (0)

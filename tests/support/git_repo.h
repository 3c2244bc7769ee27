// SPDX-License-Identifier: GPL-3.0-or-later
// Real git repositories for tests, made with the git program in a test's
// own tree. The program runs with no system or user configuration and fixed
// identities, so what a test builds does not depend on the machine.
#pragma once

#include <string>

// Runs `git -C dir args...` (args split on spaces; no quoting) without its
// output and returns its exit code; -1 when it did not exit.
int git_exit_code(const std::string& dir, const std::string& args);
// The same, failing the test unless git exits with 0.
void git(const std::string& dir, const std::string& args);
// A new repository at dir with everything in it committed.
void git_commit_all(const std::string& dir);

// SPDX-License-Identifier: GPL-3.0-or-later

#include "git_repo.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <vector>

// Runs git on a test folder in a child process with fixed identities and without the system's or
// user's configuration, so results do not depend on the machine. Output is discarded and the exit
// code comes back; git() turns a nonzero one into a test failure, and git_commit_all() builds a
// one-commit repository from three such calls.
int git_exit_code(const std::string& dir, const std::string& args) {
  std::vector<std::string> argv = {"git", "-C", dir};
  std::istringstream words(args);
  // Words split at white space and quotes mean nothing, so a commit message must be one word.
  for (std::string w; words >> w;) argv.push_back(w);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Inherited, these could point git at another repository than dir.
    for (const char* v : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_CEILING_DIRECTORIES"}) ::unsetenv(v);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    for (const char* v : {"GIT_AUTHOR_NAME", "GIT_COMMITTER_NAME"}) ::setenv(v, "Test", 1);
    for (const char* v : {"GIT_AUTHOR_EMAIL", "GIT_COMMITTER_EMAIL"}) ::setenv(v, "test@example.org", 1);
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execvp("git", raw.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void git(const std::string& dir, const std::string& args) {
  ASSERT_EQ(git_exit_code(dir, args), 0) << "git -C " << dir << " " << args;
}

void git_commit_all(const std::string& dir) {
  git(dir, "init -q -b main");
  git(dir, "add -A");
  git(dir, "commit -q --allow-empty -m Initial");
}

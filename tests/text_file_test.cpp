// SPDX-License-Identifier: GPL-3.0-or-later

#include "text_file.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temp_home.h"

namespace {

// A disk that fills up half-way through the write: the previous file stays
// and the half-written temporary file goes.
TEST(TextFile, WriteThatFailsHalfWayKeepsThePreviousFile) {
  TempHome home;
  const std::string dir = home.mkdir("config");
  const std::string path = dir + "/settings.json";
  ASSERT_TRUE(text_file::replace(path, "old"));
  // The size limit applies to a whole process, so it is lowered in a child and the parent can go
  // on writing files.
  const pid_t pid = fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit then fails with EFBIG
    // With 16 bytes allowed and 4096 to write, the write starts but cannot finish.
    const rlimit limit{16, 16};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(100);
    // Exit code 0 means replace reported the failure, 1 that it claimed success, 100 that the
    // limit was not set. _exit skips destructors, so the child does not delete the folder the
    // parent still examines.
    _exit(text_file::replace(path, std::string(4096, 'x')) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 100) << "could not lower RLIMIT_FSIZE";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "replace reported success";
  EXPECT_EQ(read_file(path), "old");
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"settings.json"});
}

// The limit is inclusive: 100 bytes pass with limit 100 and fail with 99. The "before" text shows
// that a failed read leaves the output untouched.
TEST(TextFile, ReadsUpToTheLimitAndNothingLarger) {
  TempHome home;
  const std::string path = home.write("f", std::string(100, 'a'));
  std::string content = "before";
  EXPECT_TRUE(text_file::read_small(path, 100, content));
  EXPECT_EQ(content, std::string(100, 'a'));
  content = "before";
  EXPECT_FALSE(text_file::read_small(path, 99, content));
  EXPECT_EQ(content, "before");
  EXPECT_FALSE(text_file::read_small(home.path("missing"), 100, content));
  EXPECT_EQ(content, "before");
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later

#include "window_manager.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "temp_home.h"

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WindowGeometry, outside the anonymous one. A negative coordinate brings its own sign: 1400x900
// at -1920, 35 prints as "1400x900-1920+35".
void PrintTo(const WindowGeometry& g, std::ostream* os) {
  *os << g.width << "x" << g.height << (g.x >= 0 ? "+" : "") << g.x << (g.y >= 0 ? "+" : "") << g.y
      << (g.has_position ? " positioned" : " unpositioned") << (g.maximized ? " maximized" : "")
      << (g.valid ? " valid" : " invalid");
}

namespace {

WindowGeometry geometry(int w, int h, int x, int y, bool positioned, bool maximized) {
  return WindowGeometry{w, h, x, y, positioned, maximized, true};
}

class WindowManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = home.mkdir(".config/Brellvane");
    file = dir + "/geometry.json";
  }
  // The instance outlives the fixture, so when several tests share a process it has to follow the
  // home directory of the current one.
  static WindowManager& wm() { return WindowManager::instance(); }

  TempHome home;
  std::string dir, file;
};

TEST_F(WindowManagerTest, MissingFileIsInvalidAndAllZero) {
  EXPECT_EQ(wm().load(), WindowGeometry());
  EXPECT_EQ(wm().path(), file);
}

// A negative x is an ordinary position; only -1000000 means that none is stored. The second save
// replaces the first, and the directory listing shows that no temporary file remains.
TEST_F(WindowManagerTest, SavesTheFixedSevenLineTextAndReadsItBack) {
  ASSERT_TRUE(wm().save(-1920, 35, 1400, 900, false));
  EXPECT_EQ(read_file(file),
            "{\n  \"width\": 1400,\n  \"height\": 900,\n  \"x\": -1920,\n  \"y\": 35,\n  \"maximized\": false\n}\n");
  EXPECT_EQ(wm().load(), geometry(1400, 900, -1920, 35, true, false));
  ASSERT_TRUE(wm().save(0, 0, 1100, 720, true));
  EXPECT_EQ(wm().load(), geometry(1100, 720, 0, 0, true, true));
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"geometry.json"});
}

// The limits are 1100 and 720, each tried one pixel short while the other dimension is large
// enough. A maximized 1000x700 window is accepted, but reads back raised to 1100x720.
TEST_F(WindowManagerTest, WindowBelowTheMinimumIsNotRememberedUnlessMaximized) {
  ASSERT_TRUE(wm().save(10, 20, 1200, 800, false));
  const std::string before = read_file(file);
  EXPECT_FALSE(wm().save(10, 20, 1000, 700, false));
  EXPECT_FALSE(wm().save(10, 20, 1099, 900, false));
  EXPECT_FALSE(wm().save(10, 20, 1200, 719, false));
  EXPECT_EQ(read_file(file), before);
  EXPECT_TRUE(wm().save(10, 20, 1000, 700, true));
  EXPECT_EQ(wm().load(), geometry(1100, 720, 10, 20, true, true));
}

// Every field is parsed on its own, so one bad value doesn't spoil the others. 2147483648 doesn't
// fit an int, so x becomes -1000000, while -2147483648 just fits and is kept as y. The geometry
// counts as positioned only when both coordinates differ from -1000000.
TEST_F(WindowManagerTest, DamagedAndHandEditedFiles) {
  struct Case {
    const char* name;
    std::string content;
    WindowGeometry expected;
  };
  std::string junk;
  // The multiplier is odd, so the 4096 bytes run through all 256 values 16 times, nul included,
  // and are the same on every run.
  for (int i = 0; i < 4096; ++i) junk.push_back(static_cast<char>((i * 7919 + 13) % 256));
  const std::vector<Case> cases = {
      {"empty", "", geometry(1100, 720, -1000000, -1000000, false, false)},
      {"size only", "{\"width\": 1300, \"height\": 800}", geometry(1300, 800, -1000000, -1000000, false, false)},
      {"small width", "{\"width\": 900, \"height\": 900, \"x\": 5, \"y\": 6}", geometry(1100, 900, 5, 6, true, false)},
      {"width not a number", "{\"width\": wide, \"height\": 800}", geometry(1100, 800, -1000000, -1000000, false, false)},
      {"x is the no-position mark", "{\"x\": -1000000, \"y\": 10}", geometry(1100, 720, -1000000, 10, false, false)},
      {"only x", "{\"x\": 10}", geometry(1100, 720, 10, -1000000, false, false)},
      {"too large for an int", "{\"width\": 99999999999, \"x\": 2147483648, \"y\": -2147483648}",
       geometry(1100, 720, -1000000, -2147483648, false, false)},
      {"int limits", "{\"width\": 2147483647, \"x\": -2147483648, \"y\": 2147483647}",
       geometry(2147483647, 720, -2147483648, 2147483647, true, false)},
      {"spacing, sign and trailing text", "{\"width\":\n\t +1500px, \"height\" :800.7,\"x\":  -0, \"y\": 007}",
       geometry(1500, 800, 0, 7, true, false)},
      {"key without colon", "{\"width\" 1500}", geometry(1100, 720, -1000000, -1000000, false, false)},
      {"sign without digits", "{\"width\": -, \"x\": +}", geometry(1100, 720, -1000000, -1000000, false, false)},
      {"duplicated keys: the first counts", "{\"width\": 1500, \"width\": 1600}",
       geometry(1500, 720, -1000000, -1000000, false, false)},
      {"maximized", "{\"maximized\": true}", geometry(1100, 720, -1000000, -1000000, false, true)},
      {"maximized without the space", "{\"maximized\":true}", geometry(1100, 720, -1000000, -1000000, false, false)},
      {"maximized in capitals", "{\"maximized\": TRUE}", geometry(1100, 720, -1000000, -1000000, false, false)},
      {"binary junk", junk, geometry(1100, 720, -1000000, -1000000, false, false)},
      {"nul before the number", std::string("{\"width\": \0 1500}", 18),
       geometry(1100, 720, -1000000, -1000000, false, false)},
  };
  for (const Case& c : cases) {
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before load() opens it.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.content;
    EXPECT_EQ(wm().load(), c.expected) << c.name;
  }
}

TEST_F(WindowManagerTest, UnreadableFilesAreInvalid) {
  // The width at the start is readable, yet the oversized file is rejected as a whole.
  std::ofstream(file) << "{\"width\": 1500" << std::string(100 * 1024, ' ') << "}";
  EXPECT_EQ(wm().load(), WindowGeometry()) << "huge file";
  ASSERT_EQ(::unlink(file.c_str()), 0);
  // A plain blocking open of a pipe without a writer would hang, so load() has to return without
  // waiting for one.
  ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
  EXPECT_EQ(wm().load(), WindowGeometry()) << "pipe";
  ASSERT_EQ(::unlink(file.c_str()), 0);
  ASSERT_EQ(::mkdir(file.c_str(), 0755), 0);
  EXPECT_EQ(wm().load(), WindowGeometry()) << "directory";
  EXPECT_FALSE(wm().save(0, 0, 1200, 800, false));
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"geometry.json"});
}

TEST_F(WindowManagerTest, UnwritableConfigurationDirectoryKeepsTheOldFile) {
  ASSERT_TRUE(wm().save(1, 2, 1200, 800, false));
  const std::string before = read_file(file);
  // The child must still be able to pass through the home directory, or its load() would fail
  // before save() is tried.
  ASSERT_EQ(::chmod(home.root().c_str(), 0755), 0);
  // Dropping privileges can't be undone, so it happens in a child. The child reports by exit code:
  // 100 for ids not changed, 1 for a wrong load, 2 for a save that succeeded, 0 for the expected
  // refusal. _exit skips the exit handlers and buffers inherited from the test runner.
  const pid_t pid = fork();
  if (pid == 0) {
    // The group goes first, since after giving up the user id the process may no longer change it.
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(100);
    if (!(WindowManager::instance().load() == geometry(1200, 800, 1, 2, true, false))) _exit(1);
    _exit(WindowManager::instance().save(5, 5, 1300, 900, false) ? 2 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 100) << "could not drop privileges";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(file), before);
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"geometry.json"});
}

}  // namespace

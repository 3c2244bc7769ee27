// SPDX-License-Identifier: GPL-3.0-or-later
// What the user keeps is never deleted: not the kept path, nothing inside
// it, no folder that holds it, whichever name reaches it — through a link,
// or after a parent was renamed. Every tree lives under the test's own
// temporary home.
#include "keep_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "deletion_guard.h"
#include "settings.h"
#include "shell_ops.h"
#include "temp_home.h"

namespace {

const char* const KEPT = "Kept by you";

bool exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

class KeepListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kept = home.mkdir("code/app/node_modules");
    home.write("code/app/node_modules/left-pad/index.js", "module.exports = 1;");
    home.write("code/app/src/main.js");
    home.mkdir("code/app/node_modules2");
    home.mkdir("code/other/node_modules");
    keep_list::set({kept});
    keep_list::resolve();
  }
  void TearDown() override { keep_list::set({}); }

  // The reason delete_permanently gives for path, or "" when it went.
  static std::string outcome(const std::string& path) {
    const shell_ops::DeleteResult r = shell_ops::delete_permanently({path});
    return r.failed.empty() ? std::string() : r.failed_reasons.front();
  }

  TempHome home;
  std::string kept;
};

TEST_F(KeepListTest, TheKeptPathWhatIsInsideAndWhatHoldsItAreRefused) {
  home.symlink(home.path("code"), "link-to-code");
  struct Case {
    const char* name;
    std::string path;
  };
  const std::vector<Case> refused = {
      {"the kept folder", kept},
      {"inside it", kept + "/left-pad"},
      {"a file inside it", kept + "/left-pad/index.js"},
      {"its project folder", home.path("code/app")},
      {"a folder further up", home.path("code")},
      {"the kept folder through a link", home.path("link-to-code/app/node_modules")},
      {"its holder through a link", home.path("link-to-code/app")},
      {"written with doubled slashes", home.path("code//app/node_modules/")},
  };
  for (const Case& c : refused) {
    EXPECT_STREQ(deletion_guard::reason_key(c.path), KEPT) << c.name;
    EXPECT_EQ(outcome(c.path), KEPT) << c.name;
  }
  EXPECT_TRUE(exists(kept + "/left-pad/index.js"));
  EXPECT_TRUE(exists(home.path("code/app/src/main.js")));

  // A neighbour whose name merely begins like the kept one, another
  // project, and a link to the kept folder (only the link goes).
  home.symlink(kept, "code/shortcut");
  for (const std::string& path : {home.path("code/app/node_modules2"), home.path("code/other/node_modules"),
                                  home.path("code/shortcut")}) {
    EXPECT_EQ(deletion_guard::reason_key(path), nullptr) << path;
    EXPECT_EQ(outcome(path), "") << path;
    EXPECT_FALSE(exists(path)) << path;
  }
  EXPECT_TRUE(exists(kept + "/left-pad/index.js"));
}

TEST_F(KeepListTest, TheRestOfTheSelectionGoes) {
  const shell_ops::DeleteResult r = shell_ops::delete_permanently(
      {home.path("code/other/node_modules"), home.path("code/app"), home.path("code/app/node_modules2")});
  EXPECT_EQ(r.deleted, (std::vector<std::string>{home.path("code/other/node_modules"), home.path("code/app/node_modules2")}));
  EXPECT_EQ(r.failed, std::vector<std::string>{home.path("code/app")});
  EXPECT_EQ(r.error, KEPT);
  EXPECT_TRUE(exists(kept + "/left-pad/index.js"));
}

// The folder is known by what it is, not only by its name: renamed with its
// project after it was kept, it is still refused, and a walk that meets it
// below a folder it deletes leaves it with everything above it.
TEST_F(KeepListTest, AKeptFolderMovedWithARenamedParentStaysKept) {
  ASSERT_EQ(std::rename(home.path("code/app").c_str(), home.path("code/app-renamed").c_str()), 0);
  const std::string moved = home.path("code/app-renamed/node_modules");
  EXPECT_STREQ(deletion_guard::reason_key(moved), KEPT);
  EXPECT_EQ(outcome(moved), KEPT);
  EXPECT_EQ(outcome(moved + "/left-pad"), KEPT);

  EXPECT_EQ(outcome(home.path("code/app-renamed")), KEPT);
  EXPECT_TRUE(exists(moved + "/left-pad/index.js"));
  EXPECT_FALSE(exists(home.path("code/app-renamed/src"))) << "what is not kept goes";
}

TEST_F(KeepListTest, AKeptPathThatIsGoneStillCoversItsPlace) {
  const std::string gone = home.path("code/later");
  keep_list::set({kept, gone});
  keep_list::resolve();
  home.mkdir("code/later/build");
  EXPECT_STREQ(deletion_guard::reason_key(gone + "/build"), KEPT);
  EXPECT_EQ(outcome(gone), KEPT);
  EXPECT_TRUE(exists(gone + "/build"));
}

TEST_F(KeepListTest, CoveringNamesTheKeptPathWithoutReadingTheDisk) {
  home.symlink(home.path("code"), "link-to-code");
  keep_list::set({kept, home.path("link-to-code/other")});
  keep_list::resolve();
  EXPECT_EQ(keep_list::covering(kept), kept);
  EXPECT_EQ(keep_list::covering(kept + "/left-pad/index.js"), kept);
  EXPECT_EQ(keep_list::covering(home.path("code/app")), "") << "a holder is not kept itself";
  EXPECT_EQ(keep_list::covering(home.path("code/app/node_modules2")), "");
  // Kept through a link, shown where the scan finds it.
  EXPECT_EQ(keep_list::covering(home.path("code/other/node_modules")), home.path("link-to-code/other"));
  keep_list::set({});
  EXPECT_EQ(keep_list::covering(kept), "");
  EXPECT_EQ(deletion_guard::reason_key(kept), nullptr);
}

// The window and the command line change the list through the settings;
// the guard follows at once, also when the file cannot be written.
TEST_F(KeepListTest, TheGuardFollowsTheSettings) {
  SettingsStore& store = SettingsStore::instance();
  store.mutable_get() = Settings();
  store.save();
  EXPECT_EQ(deletion_guard::reason_key(kept), nullptr);
  ASSERT_TRUE(settings_util::add_kept(store.mutable_get(), home.path("code/other")));
  store.save();
  EXPECT_STREQ(deletion_guard::reason_key(home.path("code/other/node_modules")), KEPT);
  store.mutable_get() = Settings();
  store.load();
  EXPECT_STREQ(deletion_guard::reason_key(home.path("code/other/node_modules")), KEPT) << "loaded back";
}

TEST(KeptPathNormalizing, Table) {
  struct Case {
    std::string in, out;
  };
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  const std::vector<Case> cases = {
      {"/a/b", "/a/b"},      {"//a///b//", "/a/b"}, {"/", "/"},       {"", ""},
      {"/a/./b", ""},        {"/a/../b", ""},       {"/a/..", ""},    {std::string("/a\0b", 4), ""},
      {"/a/.hidden", "/a/.hidden"},                 {"rel/x", std::string(cwd) + "/rel/x"},
  };
  for (const Case& c : cases) EXPECT_EQ(keep_list::normalized(c.in), c.out) << c.in;
}

}  // namespace

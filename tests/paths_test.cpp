// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "child_process.h"
#include "paths.h"
#include "sandbox.h"
#include "temp_home.h"

namespace {

// Checks how the home, the configuration folder and the scan and display forms of a path follow
// from the environment and the sandbox. Most cases set variables and then look at what the calls
// return and create inside a temporary home. Their steps build on each other, since a variable or
// file set by one step remains for the next. The Snap and Flatpak cases run in a child process,
// because they change its mounts or its root directory; the child returns a list of wrong answers,
// so empty output means success.
bool exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

TEST(PathsTest, RealHomeOrder) {
  TempHome home;
  // An empty variable counts as missing, so HOME decides here. Once SNAP_REAL_HOME has a value, it
  // wins over HOME.
  set_env("SNAP_REAL_HOME", "");
  set_env("HOME", "/home/ana");
  EXPECT_EQ(real_home(), "/home/ana");
  set_env("SNAP_REAL_HOME", "/home/real");
  EXPECT_EQ(real_home(), "/home/real");
  set_env("SNAP_REAL_HOME", nullptr);
  set_env("HOME", "");
  const struct passwd* pw = getpwuid(getuid());
  // The next line reads the entry, so a user without one must stop the test here.
  ASSERT_NE(pw, nullptr);
  EXPECT_EQ(real_home(), pw->pw_dir) << "falls back to the password database";
}

TEST(PathsTest, TheHomeIsShownAsATilde) {
  // The home must match whole path components: /home/anabel/x is not inside /home/ana. A slash at
  // the end of the home makes no difference, but one at the end of the path is kept, giving "~/".
  // A home that is empty, relative or just "/" shortens nothing.
  struct Case {
    const char* path;
    const char* home;
    const char* shown;
  } cases[] = {
      {"/home/ana/.npm/_cacache", "/home/ana", "~/.npm/_cacache"},
      {"/home/ana", "/home/ana", "~"},
      {"/home/ana/", "/home/ana", "~/"},
      {"/home/ana/x", "/home/ana/", "~/x"},
      {"/home/anabel/x", "/home/ana", "/home/anabel/x"},
      {"/opt/home/ana/x", "/home/ana", "/opt/home/ana/x"},
      {"/var/cache/x", "/home/ana", "/var/cache/x"},
      {"/x", "/", "/x"},
      {"/home/ana/x", "", "/home/ana/x"},
      {"relative/x", "relative", "relative/x"},
  };
  for (const Case& c : cases) EXPECT_EQ(home_as_tilde(c.path, c.home), c.shown) << c.path << " in " << c.home;
}

TEST(PathsTest, SnapNeedsBothVariables) {
  set_env("SNAP", "/snap/x");
  // SNAP alone is not enough: an empty SNAP_NAME counts as missing.
  set_env("SNAP_NAME", "");
  EXPECT_FALSE(running_in_snap());
  EXPECT_FALSE(hostfs_available());
}

TEST(PathsTest, ConfigDirUnderXdgOrHome) {
  TempHome home;
  EXPECT_EQ(config_dir(), home.path(".config/Brellvane"));
  EXPECT_TRUE(exists(home.path(".config/Brellvane")));
  // config_dir reads the environment on each call, so the new value takes effect at once and a
  // second folder is created.
  set_env("XDG_CONFIG_HOME", home.path("cfg").c_str());
  EXPECT_EQ(config_dir(), home.path("cfg/Brellvane"));
  EXPECT_TRUE(exists(home.path("cfg/Brellvane")));
}

TEST(PathsTest, ConfigDirLocationIsWhereConfigDirLiesAndCreatesNothing) {
  TempHome home;
  EXPECT_EQ(config_dir_location(), home.path(".config/Brellvane"));
  set_env("XDG_CONFIG_HOME", home.path("cfg").c_str());
  EXPECT_EQ(config_dir_location(), home.path("cfg/Brellvane"));
  // These checks must come before the call of config_dir below, which creates the folder.
  EXPECT_FALSE(exists(home.path(".config")));
  EXPECT_FALSE(exists(home.path("cfg")));
  EXPECT_EQ(config_dir(), config_dir_location());
  set_env("XDG_CONFIG_HOME", nullptr);
  set_env("HOME", nullptr);
  // With neither XDG_CONFIG_HOME nor HOME set, the working directory is the answer.
  EXPECT_EQ(config_dir_location(), ".");
}

TEST(PathsTest, ConfigDirWithoutAnyVariableCreatesNothing) {
  TempHome home;
  // The answer will be ".", so the working directory is moved into the temporary home. A folder
  // created by mistake would land there, where the checks below look for it.
  ASSERT_EQ(chdir(home.root().c_str()), 0);
  set_env("HOME", nullptr);
  EXPECT_EQ(config_dir(), ".");
  EXPECT_FALSE(exists(home.path(".config")));
  EXPECT_FALSE(exists(home.path("Brellvane")));
}

TEST(PathsTest, RelativeXdgConfigHomeIsTakenFromTheWorkingDirectory) {
  TempHome home;
  ASSERT_EQ(chdir(home.root().c_str()), 0);
  set_env("XDG_CONFIG_HOME", "cfg");
  // The relative value is passed on as given, not made absolute, so the result is valid only while
  // the working directory stays the same.
  EXPECT_EQ(config_dir(), "cfg/Brellvane");
  EXPECT_TRUE(exists(home.path("cfg/Brellvane")));
}

TEST(PathsTest, LegacySettingsMoveOnlyWhenThereAreNoNewOnes) {
  TempHome home;
  home.write(".config/Drossmere/settings.json", "old");
  home.write(".config/Drossmere/other", "stays");
  // Called for its side effect: it moves the old settings.json into the new folder. Other files in
  // the old folder stay where they are.
  config_dir();
  EXPECT_TRUE(exists(home.path(".config/Brellvane/settings.json")));
  EXPECT_FALSE(exists(home.path(".config/Drossmere/settings.json")));
  EXPECT_TRUE(exists(home.path(".config/Drossmere/other")));

  // The new settings.json now exists, so a second old one must stay in place rather than overwrite
  // it.
  home.write(".config/Drossmere/settings.json", "older");
  config_dir();
  EXPECT_TRUE(exists(home.path(".config/Drossmere/settings.json"))) << "new settings exist: nothing moves";
}

TEST(PathsTest, OutsideASandboxPathsMapToThemselves) {
  TempHome home;
  for (const char* p : {"/opt/x", "/var/lib/snapd/hostfs/opt/x", "rel", ""}) EXPECT_EQ(to_scan_path(p), p);
  EXPECT_TRUE(is_writable_location("/opt/x"));
  // Unlike to_scan_path, to_display_path treats the host prefix the same way outside a Snap: it
  // takes it off. The prefix alone becomes "/", not an empty string.
  EXPECT_EQ(to_display_path("/var/lib/snapd/hostfs/opt/x"), "/opt/x");
  EXPECT_EQ(to_display_path("/var/lib/snapd/hostfs"), "/");
  EXPECT_EQ(to_display_path("/home/ana/x"), "/home/ana/x");
  EXPECT_EQ(to_display_path("/var/lib/snapd/hostfsfoo"), "/var/lib/snapd/hostfsfoo")
      << "a name that only starts like the host prefix is not the host prefix";
}

struct MappingCase {
  const char* display;
  const char* scan;
  // Compared only for absolute display paths; the value in the rows for "rel/x" and the empty path
  // is not looked at.
  bool writable;
};

// Inside a Snap with the host file system reachable, in a child process with
// a private mount namespace that provides /var/lib/snapd/hostfs.
// Returns the wrong answers, one per line; empty when all are right.
std::string check_snap_mapping() {
  // Comes first, because the sandbox flags are fixed on first use and must see the Snap.
  if (!enter_snap_with_hostfs("/home/ana")) return "skip: no private mount namespace here";
  std::string wrong;
  // The user's own home, /media, /mnt and /run/media keep their paths and are writable. Other
  // absolute paths go below the host prefix and are not writable, such as /opt/x, which becomes
  // /var/lib/snapd/hostfs/opt/x. A path already below the prefix does not get it twice.
  const MappingCase cases[] = {
      {"/home/ana/x", "/home/ana/x", true},
      {"/home/ana", "/home/ana", true},
      {"/home/anabel/x", "/var/lib/snapd/hostfs/home/anabel/x", false},
      {"/opt/x", "/var/lib/snapd/hostfs/opt/x", false},
      {"/media/usb/x", "/media/usb/x", true},
      {"/mnt", "/mnt", true},
      {"/run/media", "/run/media", true},
      {"/var/lib/snapd/hostfs/opt/x", "/var/lib/snapd/hostfs/opt/x", false},
      {"/var/lib/snapd/hostfs", "/var/lib/snapd/hostfs", false},
      {"rel/x", "rel/x", false},
      {"", "", false},
  };
  if (!hostfs_available() || !running_in_snap()) wrong += "not inside a Snap with host access\n";
  for (const MappingCase& c : cases) {
    if (to_scan_path(c.display) != c.scan)
      wrong += std::string("to_scan_path(") + c.display + ") = " + to_scan_path(c.display) + "\n";
    if (*c.display == '/' && is_writable_location(c.display) != c.writable)
      wrong += std::string("is_writable_location(") + c.display + ") is wrong\n";
  }
  // Whatever to_scan_path puts in front, to_display_path must take off again: /opt/x goes to
  // /var/lib/snapd/hostfs/opt/x and comes back as /opt/x.
  for (const char* p : {"/", "/opt/x", "/home/ana/x", "/home/anabel", "/media/usb", "/srv/a b"}) {
    if (to_display_path(to_scan_path(p)) != p) wrong += std::string("round trip of ") + p + " failed\n";
  }
  return wrong;
}

TEST(PathsTest, InsideASnapWithHostAccess) {
  const ChildOutcome outcome = run_in_child(check_snap_mapping);
  ASSERT_TRUE(outcome.ok());
  if (outcome.skipped()) GTEST_SKIP() << outcome.output;
  EXPECT_EQ(outcome.output, "");
}

// The round trip holds for every absolute display path that does not itself
// start with the host prefix, inside a Snap and out.
TEST(PathsTest, DisplayOfScanIsTheDisplayPath) {
  TempHome home;
  // The last two paths come close to the host prefix without being below it, so they must come
  // back whole.
  const char* paths[] = {"/", "/opt/x", "/home/ana", "/home/ana/x", "/home/anabel", "/media/usb",
                         "/mnt", "/run/media/ana/USB", "/var/lib/snapd", "/var/lib/snapd/hostfsx/y"};
  for (const char* p : paths) EXPECT_EQ(to_display_path(to_scan_path(p)), p) << p;
}

TEST(PathsTest, OutsideASnapEveryLocationIsWritable) {
  TempHome home;
  // Whether or not the Flatpak marker exists on this machine.
  for (const char* p : {"/opt/x", "/home/ana", "/media/usb", "/"}) EXPECT_TRUE(is_writable_location(p)) << p;
}

// A Flatpak reaches what it may reach under the host's own paths: nothing is
// mapped, and nothing is refused as read-only here.
std::string check_flatpak(const std::string& root) {
  // The root must change before the first question about the sandbox, or the flags would describe
  // the surroundings of the test itself.
  if (!enter_flatpak_root(root)) return "skip: cannot change the root directory here";
  set_env("HOME", "/home/ana");
  std::string wrong;
  if (!running_in_flatpak()) wrong += "not inside a Flatpak\n";
  if (running_in_snap() || hostfs_available()) wrong += "taken for a Snap\n";
  // Includes a path below the Snap host prefix, which has no special meaning in a Flatpak and must
  // stay unmapped too.
  for (const char* p : {"/opt/x", "/home/ana", "/home/anabel/x", "/media/usb", "/var/lib/snapd/hostfs/x", "/"}) {
    if (!is_writable_location(p)) wrong += std::string(p) + " is not writable\n";
    if (to_scan_path(p) != p) wrong += std::string(p) + " is mapped to " + to_scan_path(p) + "\n";
  }
  return wrong;
}

TEST(PathsTest, InsideAFlatpakEveryLocationIsWritableAndUnmapped) {
  TempHome root;
  // The temporary folder becomes the child's root directory. It is captured by reference and
  // outlives the call, since the outcome is back before it goes out of scope.
  const ChildOutcome outcome = run_in_child([&root] { return check_flatpak(root.root()); });
  ASSERT_TRUE(outcome.ok());
  if (outcome.skipped()) GTEST_SKIP() << outcome.output;
  EXPECT_EQ(outcome.output, "");
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later

#include "deletion_guard.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "temp_home.h"

namespace {

// Checks which paths deletion_guard refuses to delete, and under which reason, in a home built
// below a temporary root. The fixture lays out folders, links and a user-directories file on disk;
// judge_in_child then runs a table of cases in a child process, after setting HOME, mounts or the
// user id there, and expect_verdicts compares the returned lines with the table by position. The
// checks of the projects folder, of user_dirs_entries and of sign-in tokens need no such child and
// call the guard in the test process itself.
const char* const SYS = "A system folder";
const char* const HOME = "Your home folder";
const char* const HOLDS = "Holds your home folder";
const char* const MOUNT = "A mount point";
const char* const UNCLEAR = "Not a plain full path";
const char* const RO = "Read-only location";
const char* const OTHER = "Another user's home";

// The reason is compared as text, since a verdict comes back from the child as a line of output; a
// null reason stands there as "-".
struct GuardCase {
  std::string path;
  const char* reason;  // null: may be deleted
};

// The guard keeps its tables for the life of the process, built with the home
// known at its first call; so each table of cases is judged in a fresh child
// that first runs `prepare`. The child reports each verdict, and whether
// is_protected agreed with it, one line per case.
std::vector<std::string> judge_in_child(const std::vector<GuardCase>& cases, const std::function<bool()>& prepare,
                                        bool* skipped = nullptr) {
  // What the child learns reaches the parent only through the returned string, so verdicts are
  // written as text instead of being stored in a captured vector.
  const ChildOutcome outcome = run_in_child([&]() -> std::string {
    // Has to run before the first call of the guard below, which fixes the home for the rest of
    // the child's life.
    if (!prepare()) return "skip: the environment for this table cannot be set up here";
    std::string out;
    for (const GuardCase& c : cases) {
      const char* reason = deletion_guard::reason_key(c.path);
      const bool agrees = deletion_guard::is_protected(c.path) == (reason != nullptr);
      // "/usr" gives the line "A system folder" and "/usr2/x" gives "-". When is_protected
      // disagrees, the added words make the line differ from any expected reason, so the
      // comparison fails and shows why.
      out += std::string(reason ? reason : "-") + (agrees ? "" : " (is_protected disagrees)") + "\n";
    }
    return out;
  });
  std::vector<std::string> verdicts;
  if (!outcome.ok()) {
    ADD_FAILURE() << "the child failed: exit " << outcome.exit_code << ", signal " << outcome.signal;
    return verdicts;
  }
  // A caller that passes no `skipped` gets an empty list here, which then fails the size check of
  // expect_verdicts, so a table that was not judged cannot pass unnoticed.
  if (outcome.skipped()) {
    if (skipped) *skipped = true;
    return verdicts;
  }
  size_t start = 0;
  // Relies on every verdict ending in a newline, as the child writes them. For "-\nA mount
  // point\n" the first piece is 0 to 1, the second 2 to 15, and start becomes 16, the size, which
  // ends the loop.
  while (start < outcome.output.size()) {
    size_t end = outcome.output.find('\n', start);
    verdicts.push_back(outcome.output.substr(start, end - start));
    start = end + 1;
  }
  return verdicts;
}

void expect_verdicts(const std::vector<GuardCase>& cases, const std::vector<std::string>& verdicts) {
  // A fatal check, because the loop below indexes verdicts by the positions of cases. It leaves
  // only this helper, not the calling test.
  ASSERT_EQ(verdicts.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(verdicts[i], cases[i].reason ? cases[i].reason : "-") << "path: \"" << cases[i].path << "\"";
}

// Builds the null byte by count, since a "\0" literal would convert to an empty string. The result
// keeps its full length, while a system call given its c_str() would stop at the null: H, null,
// "/.cache" would be read as H alone.
std::string with_nul(const std::string& before, const std::string& after) {
  return before + std::string(1, '\0') + after;
}

// A home below the temporary root, so that the root and the folder between
// them are ancestors of the home, with a user-directories file and links.
class GuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    R = tmp.root();
    // H is R + "/u/ana", so R + "/u" is the folder in between that has to be refused as HOLDS.
    H = tmp.mkdir("u/ana");
    for (const char* dir : {".cache/pip", "Documents/x", ".local/share/x", "Herunterladen", "Bilder", "Schreibtisch",
                            "Commented", "relative/Videos", "Other", "realdir", "mnt"})
      tmp.mkdir(std::string("u/ana/") + dir);
    // Lies outside H, so only the absolute XDG_MUSIC_DIR entry below can make it protected.
    tmp.mkdir("abs/Musik");
    // One line for each form the guard may meet: a comment, quoted and unquoted values, a trailing
    // separator, an absolute path with doubled separators, a relative path, a variable that merely
    // starts with $HOME, lines without an assignment, and a carriage return at the end. The
    // folders named by the comment, the relative value and $HOMEX exist as well, so their staying
    // deletable shows that the line was ignored.
    tmp.write("u/ana/.config/user-dirs.dirs",
              "# XDG_DOCUMENTS_DIR=\"$HOME/Commented\"\n"
              "XDG_DOWNLOAD_DIR=\"$HOME/Herunterladen\"\n"
              "XDG_PICTURES_DIR=$HOME/Bilder/\n"
              "XDG_MUSIC_DIR=\"" + R + "//abs//Musik/\"\n"
              "XDG_VIDEOS_DIR=\"relative/Videos\"\n"
              "XDG_TEMPLATES_DIR=\"$HOMEX/Other\"\n"
              "no assignment here\n"
              "\n"
              "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\r\n");
    // These links lead out of the home, back into it, or up to its ancestors. Each can be tested
    // in two ways: selected itself, where only the link would go, and as a step on the way to
    // something else, where its target decides.
    tmp.symlink("/usr/lib", "u/ana/link");
    tmp.symlink("/usr/share", "u/ana/proj");
    tmp.symlink(H + "/realdir", "u/ana/via");
    tmp.symlink("/usr/lib", "u/ana/realdir/lnk");
    tmp.symlink("/", "u/ana/rootlink");
    tmp.symlink("/etc", "u/ana/etclink");
    tmp.symlink(H, "u/ana/homelink");
    tmp.symlink(R, "u/ana/up");
    // The two links point at each other, so a path through loop1 can never be resolved; it is
    // expected to be refused as UNCLEAR, not allowed.
    tmp.symlink(H + "/loop2", "u/ana/loop1");
    tmp.symlink(H + "/loop1", "u/ana/loop2");
  }

  // The home is captured by value because the returned function runs after this call has ended and
  // its argument, often a temporary, is gone. HOME is set in the child, so the test process keeps
  // its own.
  std::function<bool()> home_is(const std::string& home) {
    return [home] {
      set_env("HOME", home.c_str());
      return true;
    };
  }

  TempHome tmp;
  std::string R;
  std::string H;
};

TEST_F(GuardTest, ClassifiesSystemHomeAndLinkedPaths) {
  // Many of these paths need not exist on the machine, and the expected verdict is the same either
  // way. Near misses stand beside the real entries, such as "/usr2/x" beside "/usr/lib/x" and
  // "/snapx" beside "/snap/core", to catch a comparison by bare prefix instead of by whole path
  // component.
  const std::vector<GuardCase> cases = {
      // System trees and exact entries.
      {"", UNCLEAR},
      {"/", SYS},
      {"//", SYS},
      {"relative/x", UNCLEAR},
      {"x", UNCLEAR},
      {"/usr", SYS},
      {"/usr/", SYS},
      {"//usr//lib", SYS},
      {"/usr/lib/x", SYS},
      {"/usr2/x", nullptr},
      {"/var", SYS},
      {"/var/", SYS},
      {"/var/tmp/x", nullptr},
      {"/var/cache/x", nullptr},
      {"/var/lib/snapd", SYS},
      {"/var/lib/snapd/snaps", SYS},
      {"/var/lib/x", nullptr},
      {"/boot", SYS},
      {"/boot/efi", SYS},
      {"/bin/sh", SYS},
      {"/sbin", SYS},
      {"/lib", SYS},
      {"/lib32/x", SYS},
      {"/lib64", SYS},
      {"/libx32/x", SYS},
      {"/etc/passwd", SYS},
      {"/proc/1", SYS},
      {"/sys/kernel", SYS},
      {"/dev/null", SYS},
      {"/run/user/0", SYS},
      {"/snap/core", SYS},
      {"/snapx", nullptr},
      {"/home", SYS},
      {"/root", SYS},
      {"/opt", SYS},
      {"/opt/x", nullptr},
      {"/srv", SYS},
      {"/tmp", SYS},
      {"/media", SYS},
      {"/mnt", SYS},
      {"/mnt/usb", nullptr},
      // Other users' homes: the home itself, not what is inside.
      {"/home/bob", OTHER},
      {"/home/bob/", OTHER},
      {"//home//bob", OTHER},
      {"/home/bob/.cache", nullptr},
      // The home, its well-known folders and those of the user-directories file.
      {H, HOME},
      {H + "/", HOME},
      {"/" + H + "//", HOME},
      {H + "/.cache", HOME},
      {H + "//.cache/", HOME},
      {H + "/.cache/pip", nullptr},
      {H + "/Documents", HOME},
      {H + "/Documents/x", nullptr},
      {H + "/Desktop", HOME},
      {H + "/Downloads", HOME},
      {H + "/Music", HOME},
      {H + "/Pictures", HOME},
      {H + "/Videos", HOME},
      {H + "/Templates", HOME},
      {H + "/Public", HOME},
      {H + "/.config", HOME},
      {H + "/.local", HOME},
      {H + "/.local/share", HOME},
      {H + "/.local/share/x", nullptr},
      {H + "/.ssh", HOME},
      {H + "/.gnupg", HOME},
      {H + "/.var", HOME},
      {H + "/snap", HOME},
      {H + "/Herunterladen", HOME},
      {H + "/Bilder", HOME},
      {R + "/abs/Musik", HOME},
      {H + "/Schreibtisch", HOME},
      {H + "/Commented", nullptr},
      {H + "/relative/Videos", nullptr},
      {H + "/Other", nullptr},
      // Ancestors of the home.
      {R + "/u", HOLDS},
      {R + "/u/", HOLDS},
      {R, HOLDS},
      // Links: one that is itself selected goes alone; one on the way is
      // followed to where the entry really lies.
      {H + "/link", nullptr},
      {H + "/proj", nullptr},
      {H + "/proj/x", SYS},
      {H + "/via/lnk", nullptr},
      {H + "/rootlink", nullptr},
      {H + "/rootlink/bin", SYS},
      {H + "/etclink/os-release", SYS},
      {H + "/rootlink/var", SYS},
      {H + "/rootlink/home", SYS},
      {H + "/rootlink/home/bob", OTHER},
      {H + "/homelink", nullptr},
      {H + "/homelink/.ssh", HOME},
      {H + "/homelink/.cache/pip", nullptr},
      {H + "/up/u", HOLDS},
      {H + "/loop1/x", UNCLEAR},
      // Names that a system call would read differently from the guard.
      {H + "/.cache/pip/..", UNCLEAR},
      {H + "/./x", UNCLEAR},
      {H + "/Other/.", UNCLEAR},
      {with_nul(H + "/.cache", ""), UNCLEAR},
      {with_nul(H, "/.cache"), UNCLEAR},
      {H + "/.hidden", nullptr},
      {H + "/..x", nullptr},
      {H + "/x..", nullptr},
  };
  expect_verdicts(cases, judge_in_child(cases, home_is(H)));
}

TEST_F(GuardTest, AHomeWrittenWithSeparatorsToSpareStillProtectsItsFolders) {
  // The cases are written plainly while HOME has a doubled leading separator and two trailing
  // ones. They match only if the guard normalizes HOME before it builds its own entries and before
  // it expands $HOME in the user-directories file.
  const std::vector<GuardCase> cases = {
      {H, HOME}, {H + "/.cache", HOME}, {H + "/Bilder", HOME}, {H + "/Herunterladen", HOME}, {H + "/.cache/pip", nullptr},
  };
  expect_verdicts(cases, judge_in_child(cases, home_is("/" + H + "//")));
}

TEST_F(GuardTest, AHomeThatDoesNotExistIsStillNormalized) {
  // With no such folder on disk, the home cannot be resolved through the file system, so its spare
  // separators have to be removed from the text alone. The neighbour brellvane-bob shares the
  // beginning of the name and must still count as another user's home.
  const std::vector<GuardCase> cases = {
      {"/home/brellvane-ana", HOME},
      {"/home/brellvane-ana/.cache", HOME},
      {"/home/brellvane-ana/Documents/", HOME},
      {"/home/brellvane-ana/.cache/pip", nullptr},
      {"/home/brellvane-bob", OTHER},
  };
  expect_verdicts(cases, judge_in_child(cases, home_is("//home//brellvane-ana//")));
}

TEST_F(GuardTest, AHomeReachedThroughALinkIsProtectedAtBothPlaces) {
  // The link lies directly in R, outside the real home. Unlike homelink in the first table, which
  // may be deleted as a mere link, this one is the value of HOME and is therefore refused itself.
  const std::string linked_home = tmp.symlink(H, "ana-link");
  const std::vector<GuardCase> cases = {
      {linked_home, HOME},      {linked_home + "/.cache", HOME},     {H, HOME},
      {H + "/.cache", HOME},    {H + "/Herunterladen", HOME},        {R + "/u", HOLDS},
      {H + "/.cache/pip", nullptr}, {linked_home + "/.cache/pip", nullptr},
  };
  expect_verdicts(cases, judge_in_child(cases, home_is(linked_home)));
}

TEST_F(GuardTest, WithoutAnyHomeOnlyTheFixedEntriesRemain) {
  // R and H + "/.cache" are protected only through their relation to the home, so both become
  // deletable once no home is known, while the system entries and "/home/bob" stay refused.
  const std::vector<GuardCase> cases = {
      {"/", SYS}, {"/home", SYS}, {"/usr/lib", SYS}, {"/home/bob", OTHER}, {R, nullptr}, {H + "/.cache", nullptr},
  };
  bool skipped = false;
  // Both sources of a home have to be closed: the HOME variable, and the password entry of the
  // current user.
  const auto no_home = [] {
    set_env("HOME", nullptr);
    // A user id that the password database does not know.
    const uid_t stranger = 54321;
    // The group ids change first, because after giving up root the process could no longer change
    // them. Without root the calls fail, the function returns false and the table is skipped.
    return ::setresgid(stranger, stranger, stranger) == 0 && ::setresuid(stranger, stranger, stranger) == 0;
  };
  const std::vector<std::string> verdicts = judge_in_child(cases, no_home, &skipped);
  // The skip is tested before the comparison, since the empty list of a skipped table would fail
  // the size check.
  if (skipped) GTEST_SKIP() << "changing the user id needs root";
  expect_verdicts(cases, verdicts);
}

TEST_F(GuardTest, InsideASnapOnlyTheHomeAndRemovableMediaAreWritable) {
  // A place outside the writable areas is RO even where it would otherwise be SYS or OTHER, as
  // with "/usr/lib" and "/home/bob". H + "/proj/x" is written below the home but leads into
  // /usr/share, and is expected as SYS: being below a writable place does not spare a path from
  // the check of where its links lead.
  const std::vector<GuardCase> cases = {
      {"", UNCLEAR},
      {"relative", UNCLEAR},
      {"/", SYS},
      {"/opt/x", RO},
      {"/usr/lib", RO},
      {"/home", RO},
      {"/home/bob", RO},
      {"/var/tmp/x", RO},
      {R, RO},
      {H, HOME},
      {H + "/.cache", HOME},
      {H + "/.cache/pip", nullptr},
      {H + "/proj/x", SYS},
      {"/media/usb/x", nullptr},
      {"/mnt", SYS},
      {"/mnt/usb/x", nullptr},
      {"/run/media/ana/usb", SYS},
  };
  // The snap variables are set together with HOME in the child, before the guard is first asked,
  // and so do not reach the other tests.
  const auto snap = [this] {
    set_env("SNAP", "/snap/brellvane/1");
    set_env("SNAP_NAME", "brellvane");
    set_env("HOME", H.c_str());
    return true;
  };
  expect_verdicts(cases, judge_in_child(cases, snap));
}

TEST_F(GuardTest, RefusesAMountPointAndAllowsWhatIsInsideIt) {
  const std::string point = H + "/mnt";
  tmp.mkdir("u/ana/mnt");
  // Only the mount point itself is refused, however it is spelled or reached, through doubled
  // separators or through homelink; a folder inside it may go.
  const std::vector<GuardCase> cases = {
      {point, MOUNT},
      {point + "/", MOUNT},
      {H + "//mnt", MOUNT},
      {point + "/inside", nullptr},
      {H + "/homelink/mnt", MOUNT},
  };
  bool skipped = false;
  const auto mounted = [&] {
    set_env("HOME", H.c_str());
    // The private namespace keeps the mount out of sight of the rest of the system, and the mount
    // goes away when the child, its last user, ends.
    if (!enter_private_mount_namespace()) return false;
    if (::mount("tmpfs", point.c_str(), "tmpfs", 0, "size=64k") != 0) return false;
    // The folder is made after the mount so that it lies on the tmpfs; made earlier, it would be
    // hidden beneath it.
    return ::mkdir((point + "/inside").c_str(), 0755) == 0;
  };
  const std::vector<std::string> verdicts = judge_in_child(cases, mounted, &skipped);
  if (skipped) GTEST_SKIP() << "no private mount namespace here (needs root or CAP_SYS_ADMIN)";
  expect_verdicts(cases, verdicts);
}

// Another name for a protected folder is no way around the guard: the home
// bound inside itself, the whole root file system mounted again, a system
// folder bound into the home. Each path is refused exactly when the folder
// reached by its ordinary path would be.
TEST_F(GuardTest, BindMountsCannotPresentAProtectedFolderUnderAnotherName) {
  // Mount points for four second views: h shows the home, r the root file system, l /usr/lib and c
  // the home's .cache. So l + "/x" is /usr/lib/x and must be SYS, while c + "/pip" is H +
  // "/.cache/pip" and may go.
  const std::string h = H + "/mnt/h", r = H + "/mnt/r", l = H + "/mnt/l", c = H + "/mnt/c";
  for (const std::string& point : {h, r, l, c}) ASSERT_EQ(::mkdir(point.c_str(), 0755), 0) << point;
  tmp.mkdir("u/ana/.cache/pip/wheels");
  const std::vector<GuardCase> cases = {
      {h, MOUNT},
      {h + "/Documents", HOME},
      {h + "/.ssh", HOME},
      {h + "/Herunterladen", HOME},
      {h + "/.cache/pip", nullptr},
      {h + "/Documents/x", nullptr},
      {r, MOUNT},
      {r + "/usr", SYS},
      {r + "/usr/lib/x", SYS},
      {r + "/etc/passwd", SYS},
      {r + "/home", SYS},
      {r + "/tmp", SYS},
      {r + H, HOME},
      {r + H + "/Documents", HOME},
      {r + H + "/.cache/pip", nullptr},
      {l + "/x", SYS},
      {l + "/x/y", SYS},
      {c + "/pip", nullptr},
      {c + "/pip/wheels", nullptr},
      // A link to one of these views is judged where it lies.
      {H + "/hlink", nullptr},
      {H + "/hlink/Documents", HOME},
  };
  // Made in the parent before the child starts. It points at h, which becomes a view of the home
  // only once the child has mounted it.
  tmp.symlink(h, "u/ana/hlink");
  bool skipped = false;
  const auto mounted = [&] {
    set_env("HOME", H.c_str());
    if (!enter_private_mount_namespace()) return false;
    // MS_BIND without MS_REC binds one file system and not the mounts below it, so r does not
    // repeat the views mounted on h, l and c. The chain stops at the first failure, and the table
    // is then skipped rather than judged with some views absent.
    return ::mount(H.c_str(), h.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount("/", r.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount("/usr/lib", l.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount((H + "/.cache").c_str(), c.c_str(), nullptr, MS_BIND, nullptr) == 0;
  };
  const std::vector<std::string> verdicts = judge_in_child(cases, mounted, &skipped);
  if (skipped) GTEST_SKIP() << "no private mount namespace here (needs root or CAP_SYS_ADMIN)";
  expect_verdicts(cases, verdicts);
}

// The same views made after the guard first looked at the system.
TEST_F(GuardTest, ViewsMountedAfterTheFirstJudgementAreKnownToo) {
  const std::string h = H + "/mnt/h", r = H + "/mnt/r";
  for (const std::string& point : {h, r}) ASSERT_EQ(::mkdir(point.c_str(), 0755), 0) << point;
  // Here h itself is expected as HOME, while the test above expects MOUNT for the same bind made
  // before the first judgement.
  const std::vector<GuardCase> cases = {{h, HOME}, {h + "/Documents", HOME}, {r + "/usr/lib/x", SYS}, {r + "/etc", SYS}};
  bool skipped = false;
  const auto mounted = [&] {
    set_env("HOME", H.c_str());
    if (!enter_private_mount_namespace()) return false;
    // The verdict is thrown away; the call is there to make the guard build its lasting tables
    // while neither view exists yet. Moving it below the mounts would turn this into the previous
    // test.
    deletion_guard::reason_key(H + "/Documents/x");
    return ::mount(H.c_str(), h.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount("/", r.c_str(), nullptr, MS_BIND, nullptr) == 0;
  };
  const std::vector<std::string> verdicts = judge_in_child(cases, mounted, &skipped);
  if (skipped) GTEST_SKIP() << "no private mount namespace here (needs root or CAP_SYS_ADMIN)";
  expect_verdicts(cases, verdicts);
}

TEST_F(GuardTest, APathTooLongForTheSystemIsRefusedAsTooLong) {
  // Each round adds 201 bytes, and the loop stops at 5000 or more, beyond the 4096 that Linux
  // allows for a path. The names of 200 bytes stay within the limit for a single name, so only the
  // total length is at issue.
  std::string deep = H;
  while (deep.size() < 5000) deep += "/" + std::string(200, 'd');
  // The last two cases sit on either side of the 255 bytes Linux allows for one name: 256 is
  // refused, 255 passes.
  const std::vector<GuardCase> cases = {
      {deep, "Path too long"},
      {H + "/" + std::string(256, 'n'), "Path too long"},
      {H + "/" + std::string(255, 'n'), nullptr},
  };
  expect_verdicts(cases, judge_in_child(cases, home_is(H)));
}

TEST_F(GuardTest, TheProjectsFolderIsNeverTheSystemsNorAboveTheHome) {
  const char* const NOT_YOURS = "This folder holds the system's or other users' files, so it cannot be the projects folder";
  // The rules differ from those for deletion. The home itself is accepted, and a link is judged by
  // its target even when it is the path given: H + "/rootlink" is refused here but may be deleted.
  // "/tmp" is refused while a folder inside it is accepted.
  const std::vector<GuardCase> cases = {
      {"/", NOT_YOURS},          {"//", NOT_YOURS},         {"/tmp", NOT_YOURS},           {"/var", NOT_YOURS},
      {"/home", NOT_YOURS},      {"/usr", NOT_YOURS},       {"/usr/local/src", NOT_YOURS}, {"/etc/x", NOT_YOURS},
      {R, NOT_YOURS},            {R + "/u", NOT_YOURS},     {H + "/rootlink", NOT_YOURS},  {H + "/etclink", NOT_YOURS},
      {H + "/up", NOT_YOURS},    {"relative", NOT_YOURS},   {H, nullptr},                  {H + "/", nullptr},
      {H + "/realdir", nullptr}, {H + "/via", nullptr},     {"/tmp/build-farm", nullptr},  {"/srv/code", nullptr},
      {"/opt/work", nullptr},
  };
  // The home is passed as an argument instead of being taken from HOME, so these cases run in the
  // test process without a child.
  for (const GuardCase& c : cases) {
    const char* reason = deletion_guard::projects_folder_refusal(c.path, H);
    EXPECT_EQ(std::string(reason ? reason : "-"), c.reason ? c.reason : "-") << c.path;
  }
}

// A FIFO in place of the user-directories file would block a plain open for
// good; the guard reads nothing from it and goes on.
TEST_F(GuardTest, AUserDirectoriesFileThatIsNotAFileIsIgnored) {
  const std::string file = H + "/.config/user-dirs.dirs";
  // The regular file written by SetUp has to go first, because mkfifo fails on a name that exists.
  ASSERT_EQ(::unlink(file.c_str()), 0);
  ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
  // .cache is protected without the file, whereas Herunterladen was protected only by an
  // assignment in it and so becomes deletable.
  const std::vector<GuardCase> cases = {{H + "/.cache", HOME}, {H + "/Herunterladen", nullptr}};
  // If the guard did block on the FIFO, SIGALRM would end the child after ten seconds, and
  // judge_in_child would report the signal instead of the test hanging.
  const auto home_with_alarm = [this] {
    ::alarm(10);
    set_env("HOME", H.c_str());
    return true;
  };
  expect_verdicts(cases, judge_in_child(cases, home_with_alarm));
}

TEST(GuardUserDirsTest, ReadsAssignmentsOfTheHomeAndAbsolutePaths) {
  // The name before the first "=" does not matter: ANY_NAME counts, and even "=/" yields "/". The
  // value does: a bare $HOME, a lone quote, $HOMEX and a relative path give no entry. In the last
  // line the value is "a=/b", which is neither absolute nor below $HOME; that line also ends
  // without a newline.
  const std::string text =
      "# XDG_DESKTOP_DIR=\"$HOME/Commented\"\n"
      "XDG_DOWNLOAD_DIR=\"$HOME/Herunterladen\"\n"
      "XDG_PICTURES_DIR=$HOME/Bilder//\n"
      "ANY_NAME=\"/data//Musik/\"\n"
      "XDG_VIDEOS_DIR=\"Videos\"\n"
      "XDG_X=\"$HOME\"\n"
      "XDG_Y=\"\n"
      "XDG_Z=\"$HOMEX/y\"\n"
      "=/\n"
      "no assignment\n"
      "XDG_CR=\"$HOME/Schreibtisch\"\r\n"
      "XDG_TWO=a=/b";
  EXPECT_EQ(deletion_guard::user_dirs_entries(text, "/home/ana"),
            (std::vector<std::string>{"/home/ana/Herunterladen", "/home/ana/Bilder", "/data/Musik", "/",
                                      "/home/ana/Schreibtisch"}));
  // With an empty home the $HOME lines are dropped instead of being expanded to paths such as
  // "/Bilder"; the absolute ones remain.
  EXPECT_EQ(deletion_guard::user_dirs_entries(text, ""), (std::vector<std::string>{"/data/Musik", "/"}));
  EXPECT_TRUE(deletion_guard::user_dirs_entries("", "/home/ana").empty());
}

}  // namespace

// The Hugging Face hub's sign-in tokens, wherever its variables put them and
// through whatever link: the token, and every folder holding one, stays.
// What lies beside them, and a place where no token is, may go.
TEST(GuardSignInTest, SignInTokensAndEveryFolderHoldingOneAreRefused) {
  TempHome home;
  // Tokens are placed in the default cache folder, in the folder HF_HOME names, in the file
  // HF_TOKEN_PATH names and in .huggingface. Setting the variables must not end the protection of
  // the places they do not name.
  home.write(".cache/huggingface/token", "hf_old");
  home.mkdir(".cache/huggingface/hub/models--gpt2");
  home.write("ml/hf/stored_tokens", "[work]\nhf_token = hf_x\n");
  home.mkdir("ml/hf/hub");
  home.write("secrets/hf-token", "hf_y");
  home.write(".huggingface/token", "hf_z");
  home.symlink(home.path("ml/hf"), "hf-link");
  home.mkdir("elsewhere/huggingface");
  set_env("HF_HOME", home.path("ml/hf").c_str());
  set_env("HF_TOKEN_PATH", home.path("secrets/hf-token").c_str());
  const deletion_guard::Refusal TOKEN = deletion_guard::Refusal::SignInToken;
  const deletion_guard::Refusal NONE = deletion_guard::Refusal::None;
  // "ml" is refused because a token lies two levels down, while "ml/hf/hub" beside that token may
  // go. "ml/hf/token" is a place for a token but no file is there, so it is NONE. "hf-link" alone
  // is only a link, yet a path through it reaches stored_tokens and is refused.
  const std::vector<std::pair<std::string, deletion_guard::Refusal>> cases = {
      {".cache/huggingface/token", TOKEN},    {".cache/huggingface", TOKEN},
      {".cache/huggingface/hub", NONE},
      {".cache/huggingface/hub/models--gpt2", NONE},
      {"ml/hf/stored_tokens", TOKEN},         {"ml/hf", TOKEN},
      {"ml", TOKEN},                          {"ml/hf/hub", NONE},
      {"ml/hf/token", NONE},                  {"hf-link/stored_tokens", TOKEN},
      {"hf-link", NONE},                      {"secrets/hf-token", TOKEN},
      {"secrets", TOKEN},                     {".huggingface", TOKEN},
      {"elsewhere", NONE},
  };
  for (const auto& [rel, expected] : cases) {
    SCOPED_TRACE(rel);
    EXPECT_EQ(deletion_guard::refusal(home.path(rel)), expected);
  }
  EXPECT_STREQ(deletion_guard::refusal_text(TOKEN), "Holds a sign-in token");
  set_env("HF_TOKEN_PATH", nullptr);
}

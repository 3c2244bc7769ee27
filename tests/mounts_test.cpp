// SPDX-License-Identifier: GPL-3.0-or-later

#include "mounts.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "sandbox.h"
#include "temp_home.h"

namespace {

using mounts::Mount;

// Checks how lines of mountinfo text become Mount rows and how a table of such rows answers
// questions about paths. The parsing cases feed in raw text; the lookup and root selection cases
// run on tables built by hand with row() and rows(), so the mounts of the machine do not matter to
// them. Cases that depend on sandbox flags or on real mounts run in a child process, which returns
// its findings as text for the parent to compare. Where the child cannot set up its mounts, it
// answers with a skip message instead.
Mount row(const std::string& point, const std::string& fs_type, const std::string& source, bool read_only) {
  Mount m;
  m.point = point;
  m.fs_type = fs_type;
  m.source = source;
  m.read_only = read_only;
  return m;
}

// An empty row means that the parser must refuse the line. Otherwise the row holds the four fields
// the test compares.
struct LineCase {
  const char* line;
  std::optional<Mount> row;
};

TEST(MountsTest, ParsesMountinfoLines) {
  // In a line, \040 stands for a space, so /mnt/my\040disk must come out as "/mnt/my disk". The
  // point and the source are decoded, but the type is not: fuse\040x stays as it is. Read-only
  // comes from the mount's own options before the dash, not from the file system's options at the
  // end: "ro,noatime" is read-only although the line ends in rw, while "rox" is not although the
  // line ends in ro. The final options may be missing, but a line without a source or without a
  // lone dash is refused.
  const LineCase cases[] = {
      {"36 35 98:0 /mnt1 /mnt/my\\040disk rw,noatime master:1 - ext3 /dev/root rw,errors=continue",
       row("/mnt/my disk", "ext3", "/dev/root", false)},
      {"36 35 98:0 /mnt1 /mnt/my\\040disk ro,noatime master:1 - ext3 /dev/root rw,errors=continue",
       row("/mnt/my disk", "ext3", "/dev/root", true)},
      {"36 35 98:0 /mnt1 /mnt/disk rw,ro master:1 - ext3 /dev/root rw", row("/mnt/disk", "ext3", "/dev/root", false)},
      {"36 35 98:0 / /mnt/disk ro - ext3 /dev/root rw", row("/mnt/disk", "ext3", "/dev/root", true)},
      {"36 35 98:0 / /mnt/disk rox - ext3 /dev/root ro", row("/mnt/disk", "ext3", "/dev/root", false)},
      {"22 28 0:21 / /proc rw,relatime - proc proc rw", row("/proc", "proc", "proc", false)},
      {"22 28 0:21 / /a rw shared:1 master:2 propagate_from:3 - nfs4 srv:/x\\040y rw",
       row("/a", "nfs4", "srv:/x y", false)},
      {"22\t28  0:21 / \t/tab\\011and\\012newline rw - tmpfs \\134back\\\\slash rw",
       row("/tab\tand\nnewline", "tmpfs", "\\back\\\\slash", false)},
      {"22 28 0:21 / /t rw - fuse\\040x src rw", row("/t", "fuse\\040x", "src", false)},
      {"22 28 0:21 / /t rw - ext4 /dev/sda1", row("/t", "ext4", "/dev/sda1", false)},
      {"22 28 0:21 / /t rw - ext4 /dev/sda1 rw\r", row("/t", "ext4", "/dev/sda1", false)},
      {"22 28 0:21 / /t rw - - /dev/x rw", row("/t", "-", "/dev/x", false)},
      {"36 35 98:0 /mnt1 rw,noatime - ext3 /dev/root rw", std::nullopt},
      {"36 35 98:0 /mnt1 /mnt/disk rw - ext3", std::nullopt},
      {"36 35 98:0 /mnt1 /mnt/disk rw -", std::nullopt},
      {"36 35 98:0 /mnt1 /mnt/disk rw ext3 /dev/root rw", std::nullopt},
      {"36 35 98:0 /mnt1 /mnt/disk rw -- ext3 /dev/root rw", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    Mount m;
    const bool parsed = mounts::parse_mountinfo_line(c.line, m);
    // This has to stop the test on a mismatch: if a line that should be refused were parsed, the
    // checks below would read an empty optional.
    ASSERT_EQ(parsed, c.row.has_value());
    if (!parsed) continue;
    EXPECT_EQ(m.point, c.row->point);
    EXPECT_EQ(m.fs_type, c.row->fs_type);
    EXPECT_EQ(m.source, c.row->source);
    EXPECT_EQ(m.read_only, c.row->read_only);
  }
}

// The id, device and root tell a second view of a file system (a bind
// mount) from the mount that shows it from its top.
TEST(MountsTest, ParsesTheIdDeviceAndRootOfAMount) {
  Mount m;
  ASSERT_TRUE(mounts::parse_mountinfo_line(
      "1234 35 259:2 /home/ana/my\\040dir /home/ana/mnt/h rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw", m));
  // The id is compared as a number and the device as text. The root is decoded like the point, so
  // \040 becomes a space in it.
  EXPECT_EQ(m.id, 1234u);
  EXPECT_EQ(m.device, "259:2");
  EXPECT_EQ(m.root, "/home/ana/my dir");
  EXPECT_EQ(m.point, "/home/ana/mnt/h");
}

TEST(MountsTest, UnescapeDecodesOnlyThreeOctalDigits) {
  // Exactly three octal digits after a backslash make one byte. In \1018 the digits 101 give 65,
  // the letter A, and the 8 stays as text. \777 is 511, of which the low byte 255 is kept. In
  // \\101 the first backslash has no digits after it and is copied, then the second one starts an
  // escape of its own. The case with \000 gives its length because the result begins with a NUL
  // byte, which would otherwise end the string.
  const std::pair<std::string, std::string> cases[] = {
      {"a\\04", "a\\04"},
      {"\\101", "A"},
      {"\\8xy", "\\8xy"},
      {"\\1018", "A8"},
      {"\\040\\040", "  "},
      {"\\777", "\xff"},
      {"\\000x", std::string("\0x", 2)},
      {"\\\\101", "\\A"},
      {"end\\", "end\\"},
      {"\\01", "\\01"},
      {"\\", "\\"},
      {"", ""},
      {"plain/path", "plain/path"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(mounts::unescape(in), out) << in;
}

TEST(MountsTest, ParsesATableInOrderSkippingMalformedLines) {
  // The last line has no newline at its end and must still be read. The garbage line and the empty
  // one add no row and do not stop the parsing of what follows.
  const std::string text =
      "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
      "garbage\n"
      "\n"
      "2 1 0:5 / /proc rw - proc proc rw\n"
      "3 1 8:3 / /home ro - btrfs /dev/sda3 rw";
  const std::vector<Mount> table = mounts::parse_mountinfo(text);
  // A shorter table must end the test here, since the next checks index three rows.
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0].point, "/");
  EXPECT_EQ(table[1].point, "/proc");
  EXPECT_EQ(table[2].point, "/home");
  EXPECT_TRUE(table[2].read_only);
  EXPECT_TRUE(mounts::parse_mountinfo("").empty());
}

// Each row is a writable ext4 mount whose source is made from its point, such as /dev/for/home.
// Different points therefore have different sources, while a repeated point repeats its source
// too.
std::vector<Mount> rows(std::initializer_list<const char*> points) {
  std::vector<Mount> table;
  for (const char* p : points) table.push_back(row(p, "ext4", std::string("/dev/for") + p, false));
  return table;
}

TEST(MountsTest, LookupTakesTheLongestMatchingPoint) {
  const std::vector<Mount> table = rows({"/", "/home", "/home/ana/data"});
  // A point matches only at the end of a path component. /home/ana/database begins with the text
  // /home/ana/data, but the next character is not a slash, so the answer falls back to /home. A
  // path equal to a point belongs to that point.
  const std::pair<const char*, const char*> cases[] = {
      {"/home/ana/data/x", "/home/ana/data"}, {"/home/ana/data", "/home/ana/data"}, {"/home/anabel", "/home"},
      {"/opt", "/"},                          {"/home", "/home"},                   {"/", "/"},
      {"/home/ana/database", "/home"},
  };
  for (const auto& [path, point] : cases) {
    const Mount* m = mounts::lookup(table, path);
    ASSERT_NE(m, nullptr) << path;
    EXPECT_EQ(m->point, point) << path;
  }
}

TEST(MountsTest, LookupPrefersTheLaterRowOnTheSamePoint) {
  // A later mount on the same point hides the earlier one, so the later row must win the tie.
  std::vector<Mount> table = rows({"/", "/data", "/data"});
  table[2].source = "/dev/later";
  const Mount* m = mounts::lookup(table, "/data/x");
  ASSERT_NE(m, nullptr);
  // Both rows have the point /data, so only the address tells which of them was returned.
  EXPECT_EQ(m, &table[2]);
}

TEST(MountsTest, LookupInAnEmptyOrRootlessTableFindsNothing) {
  EXPECT_EQ(mounts::lookup({}, "/x"), nullptr);
  // The table is a temporary that is gone after this statement, so the result may be compared with
  // null but not read through.
  EXPECT_EQ(mounts::lookup(rows({"/data"}), "/opt/x"), nullptr);
}

// The sandbox flags are fixed on first use, so every test that depends on them
// asks in a child of its own.
TEST(MountsTest, ForPathOutsideASandboxIsLookup) {
  TempHome home;
  const ChildOutcome outcome = run_in_child([&]() -> std::string {
    const std::vector<Mount> table = rows({"/", "/var/lib/snapd/hostfs", "/var/lib/snapd/hostfs/data"});
    std::string out;
    // Outside a sandbox the host prefix means nothing special: /data/x is not tried below it and
    // lands on the root, although the table has a row for /var/lib/snapd/hostfs/data.
    for (const char* path : {"/data/x", "/var/lib/snapd/hostfs/data/x"}) {
      const Mount* m = mounts::for_path(table, path);
      out += std::string(path) + " -> " + (m ? m->point : "null") + "\n";
    }
    if (mounts::for_path(std::vector<Mount>{}, "/x") == nullptr) out += "empty table: null\n";
    return out;
  });
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome.output,
            "/data/x -> /\n/var/lib/snapd/hostfs/data/x -> /var/lib/snapd/hostfs/data\nempty table: null\n");
}

TEST(MountsTest, ForPathInsideASnapTriesTheHostForm) {
  TempHome home;
  const ChildOutcome outcome = run_in_child([&]() -> std::string {
    // This must come before the first for_path call, which would otherwise fix the sandbox flags
    // as outside a Snap.
    if (!enter_snap_with_hostfs("/home/ana")) return "skip: no private mount namespace here";
    const std::vector<Mount> table = rows({"/", "/var/lib/snapd/hostfs", "/var/lib/snapd/hostfs/data", "/home/ana/x"});
    std::string out;
    // /data/x is also looked for as /var/lib/snapd/hostfs/data/x, where a mount of its own is
    // found. For /opt/x the host form reaches nothing deeper than the hostfs row itself, and the
    // answer is the root row. Paths in the user's home are looked up as they are, so /home/ana/z
    // does not go through the host prefix.
    for (const char* path : {"/data/x", "/opt/x", "/var/lib/snapd/hostfs/opt", "/home/ana/x/y", "/home/ana/z"}) {
      const Mount* m = mounts::for_path(table, path);
      out += std::string(path) + " -> " + (m ? m->point : "null") + "\n";
    }
    return out;
  });
  ASSERT_TRUE(outcome.ok());
  if (outcome.skipped()) GTEST_SKIP() << outcome.output;
  EXPECT_EQ(outcome.output,
            "/data/x -> /var/lib/snapd/hostfs/data\n"
            "/opt/x -> /\n"
            "/var/lib/snapd/hostfs/opt -> /var/lib/snapd/hostfs\n"
            "/home/ana/x/y -> /home/ana/x\n"
            "/home/ana/z -> /\n");
}

TEST(MountsTest, ScannableRootsKeepUserDataOncePerDevice) {
  // /srv/again is left out because its source is already taken by the root row, but the two nfs4
  // rows both stay although they share a source. The second /home goes although its device is new;
  // the place of /home in the result shows that the first row stands. /run/lock is dropped while
  // /run/media/ana/USB is kept, and /snapshots stays although its name begins like /snap.
  const std::vector<Mount> table = {
      row("/", "ext4", "/dev/sda2", false),
      row("/proc", "proc", "proc", false),
      row("/home", "ext4", "/dev/sda3", false),
      row("/boot/efi", "vfat", "/dev/sda1", false),
      row("/var/lib/docker", "ext4", "/dev/sda4", false),
      row("/run/user/1000", "tmpfs", "tmpfs", false),
      row("/run/lock", "ext4", "/dev/sdc1", false),
      row("/tmp", "tmpfs", "tmpfs", false),
      row("/snap/core/1", "squashfs", "/dev/loop0", true),
      row("/snapshots", "ext4", "/dev/sdd1", false),
      row("/images", "squashfs", "/dev/loop1", true),
      row("/var/lib/snapd/hostfs", "ext4", "/dev/sde1", false),
      row("/var/snap/x", "ext4", "/dev/sde2", false),
      row("/srv/again", "ext4", "/dev/sda2", false),
      row("/run/media/ana/USB", "vfat", "/dev/sdb1", false),
      row("/home", "ext4", "/dev/sda5", false),
      row("/net/a", "nfs4", "server:/share", false),
      row("/net/b", "nfs4", "server:/share", false),
      row("/usr2", "ext4", "/dev/sdf1", false),
  };
  std::vector<std::string> points;
  for (const Mount& m : mounts::scannable_roots(table)) points.push_back(m.point);
  // The result keeps the order of the table, so the comparison covers order as well as content.
  EXPECT_EQ(points, (std::vector<std::string>{"/", "/home", "/snapshots", "/run/media/ana/USB", "/net/a", "/net/b",
                                              "/usr2"}));
}

TEST(MountsTest, FileSystemTypeSets) {
  for (const char* t : {"nfs", "nfs4", "cifs", "smb3", "smbfs", "afs", "ceph", "glusterfs", "9p", "sshfs", "davfs",
                        "ftpfs", "curlftpfs", "fuse", "fuseblk", "fuse.sshfs"})
    EXPECT_TRUE(mounts::is_risky_fs(t)) << t;
  // Names are compared whole: nfs3 is not taken for nfs, and xfuse is not taken for fuse.
  for (const char* t : {"ext4", "btrfs", "tmpfs", "", "nfs3", "xfuse"}) EXPECT_FALSE(mounts::is_risky_fs(t)) << t;
  for (const char* t : {"proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "pstore", "bpf", "tracefs",
                        "debugfs", "securityfs", "configfs", "fusectl", "hugetlbfs", "mqueue", "efivarfs",
                        "binfmt_misc", "autofs", "rpc_pipefs", "nsfs", "selinuxfs", "ramfs", "swap"})
    EXPECT_TRUE(mounts::is_pseudo_fs(t)) << t;
  // Case and trailing spaces count, and tmpfs is not a pseudo file system although ramfs is.
  for (const char* t : {"tmpfs", "ext4", "Proc", "proc "}) EXPECT_FALSE(mounts::is_pseudo_fs(t)) << t;
  for (const char* t : {"squashfs", "erofs", "iso9660"}) EXPECT_TRUE(mounts::is_image_fs(t)) << t;
  for (const char* t : {"ext4", "squash", "udf"}) EXPECT_FALSE(mounts::is_image_fs(t)) << t;
}

TEST(MountsTest, ReadsThisProcessTableOnce) {
  TempHome home;
  const std::string point = home.mkdir("my disk");
  const std::string late = home.mkdir("late");
  const ChildOutcome outcome = run_in_child([&]() -> std::string {
    if (!enter_private_mount_namespace()) return "skip: no private mount namespace here";
    // Mounted before the first call of all(), so that the table contains it. MS_RDONLY is what the
    // "ro" in the expected output comes from.
    if (::mount("tmpfs", point.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0) return "skip: cannot mount tmpfs";
    // The first call reads the table and fixes it for the rest of the process.
    const std::vector<Mount>& table = mounts::all();
    // This mount comes after the table was read. If all() read it again, "late mount seen" would
    // appear in the output and the comparison would fail.
    if (::mount("tmpfs", late.c_str(), "tmpfs", 0, "size=64k") != 0) return "skip: cannot mount tmpfs";
    std::string out;
    for (const Mount& m : mounts::all())
      if (m.point == point) out += "found " + m.fs_type + (m.read_only ? " ro" : " rw") + "\n";
      else if (m.point == late) out += "late mount seen\n";
    // Without a table argument, for_path answers from the process's own table.
    const Mount* holder = mounts::for_path(point + "/x");
    out += std::string("for_path ") + (holder && holder->point == point ? "ok" : "wrong") + "\n";
    const Mount* root = mounts::for_path("/");
    out += std::string("root ") + (root && root->point == "/" ? "ok" : "wrong") + "\n";
    // Equal addresses show that all() hands out one table, not a fresh copy for each call.
    out += std::string("same table ") + (&table == &mounts::all() ? "yes" : "no") + "\n";
    return out;
  });
  ASSERT_TRUE(outcome.ok());
  if (outcome.skipped()) GTEST_SKIP() << outcome.output;
  EXPECT_EQ(outcome.output, "found tmpfs ro\nfor_path ok\nroot ok\nsame table yes\n");
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later

#include "dead_mount.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "ci.h"

// Mounts a FUSE program at a folder and removes it again without waiting on the file system it
// serves. The constructor ends with either a reason for being unavailable or a live mount, whose
// control folder it looks up in the mount table. abort() uses that folder to fail the pending
// calls first, then ends the program and detaches the mount point.
extern char** environ;

namespace {

const char* const kConnections = "/sys/fs/fuse/connections";
constexpr long kFuseControlMagic = 0x65735543;

// The device ("0:57") of the last mount at path in this process's mount
// table, or empty. Test paths hold no characters the table escapes.
std::string device_of_mount(const std::string& path) {
  std::ifstream in("/proc/self/mountinfo");
  std::string line, device;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, parent, dev, root, point;
    fields >> id >> parent >> dev >> root >> point;
    // Later lines overwrite earlier ones: of mounts stacked on one path, the newest is listed last
    // and is the one in view.
    if (point == path) device = dev;
  }
  return device;
}

// Looks argv[0] up on PATH and waits for it; -1 means it could not be started or did not exit
// normally.
int run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool fuse_connections_available() {
  struct statfs fs;
  if (::statfs(kConnections, &fs) != 0) return false;
  // The folder can exist with nothing mounted on it, so the file system type decides, not the
  // path.
  if (fs.f_type == kFuseControlMagic) return true;
  return ::mount("fusectl", kConnections, "fusectl", 0, nullptr) == 0;
}

DeadMount::DeadMount(const std::string& mountpoint, Start start) : m_mountpoint(mountpoint) {
  const std::string program = BRELLVANE_DEAD_FS;
  const bool fuse_here = ::access("/dev/fuse", R_OK | W_OK) == 0;
  if (program.empty()) {
    m_unavailable = fuse_here ? "FUSE stand-in not built though /dev/fuse is here: install libfuse3-dev and rebuild"
                              : "FUSE stand-in not built: libfuse3 was not found";
    m_may_skip = !fuse_here;
    return;
  }
  if (!fuse_here) {
    m_unavailable = "FUSE is not available here: no usable /dev/fuse";
    return;
  }
  m_may_skip = !on_ci();
  ::mkdir(mountpoint.c_str(), 0755);
  std::vector<std::string> argv = {program, mountpoint};
  if (start == Start::Answering) argv.push_back("--answering");
  std::string line;
  // Waiting for "ready" puts the mount in place before the mount table is searched below.
  if (!m_daemon.start(argv) || !m_daemon.read_line(line) || line != "ready") {
    m_daemon.stop();
    m_unavailable = "FUSE is not available here: the stand-in could not mount";
    return;
  }
  m_mounted = true;
  const std::string device = device_of_mount(mountpoint);
  const size_t colon = device.find(':');
  // The control folder is named after the device's minor number: "0:57" gives
  // /sys/fs/fuse/connections/57.
  if (colon != std::string::npos) m_connection = std::string(kConnections) + "/" + device.substr(colon + 1);
}

DeadMount::~DeadMount() { abort(); }

void DeadMount::go_dead() {
  if (m_daemon.running()) ::kill(m_daemon.pid(), SIGUSR1);
}

void DeadMount::abort() {
  if (!m_mounted) return;
  // Cleared first, so the destructor's call after an explicit abort() returns at once.
  m_mounted = false;
  if (!m_connection.empty() && fuse_connections_available()) {
    const int fd = ::open((m_connection + "/abort").c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
      [[maybe_unused]] const ssize_t written = ::write(fd, "1", 1);
      ::close(fd);
    }
  }
  // Where the control files cannot be had, the daemon's end closing aborts
  // the connection just the same.
  m_daemon.stop();
  // The lazy flag -z detaches the mount point even while something still holds it open.
  run({"fusermount3", "-u", "-z", m_mountpoint});
}

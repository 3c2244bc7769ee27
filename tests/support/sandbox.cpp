// SPDX-License-Identifier: GPL-3.0-or-later

#include "sandbox.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "child_process.h"
#include "temp_home.h"

// Puts the calling process into an imitation of a Snap or Flatpak sandbox by changing its mounts,
// environment or root directory, and undoes nothing, even after a failure halfway.
bool enter_snap_with_hostfs(const char* home) {
  if (!enter_private_mount_namespace()) return false;
  // Covers /var/lib with an empty file system, so the folders below are made there and not on the
  // disk.
  if (::mount("tmpfs", "/var/lib", "tmpfs", 0, "size=1m") != 0) return false;
  ::mkdir("/var/lib/snapd", 0755);
  if (::mkdir("/var/lib/snapd/hostfs", 0755) != 0) return false;
  set_env("SNAP", "/snap/brellvane/1");
  set_env("SNAP_NAME", "brellvane");
  set_env("HOME", home);
  return true;
}

bool enter_flatpak_root(const std::string& root) {
  FILE* info = std::fopen((root + "/.flatpak-info").c_str(), "w");
  if (!info) return false;
  std::fputs("[Application]\nname=org.example.Brellvane\n", info);
  if (std::fclose(info) != 0) return false;
  // chroot leaves the working directory where it was, so chdir moves it inside the new root.
  return ::chroot(root.c_str()) == 0 && ::chdir("/") == 0;
}

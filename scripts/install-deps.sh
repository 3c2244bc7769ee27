#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Brellvane needs to build, run and test.
# Skips what is installed; runs apt-get update only when something is missing.
set -euo pipefail

packages=(
  build-essential g++ clang libclang-rt-dev cmake ninja-build pkg-config
  libgtk-3-dev libglib2.0-dev libgit2-dev libgtest-dev googletest libbenchmark-dev
  nlohmann-json3-dev
  gettext
  xvfb xauth xdotool wmctrl openbox x11-utils imagemagick
  dbus dbus-x11 python3 python3-dbus python3-gi gir1.2-glib-2.0 gir1.2-gdkpixbuf-2.0
  # The accessibility bus and a client of it, to read the window as a
  # screen reader does.
  at-spi2-core libatk-adaptor python3-pyatspi gir1.2-atspi-2.0
  # Every script of the interface languages: Latin, Greek and Cyrillic
  # (DejaVu, Noto), Arabic, Hebrew, Devanagari, Bengali and Thai (Noto core
  # and UI), CJK, and the monospace family of sizes and counts.
  fonts-dejavu-core fonts-noto-core fonts-noto-ui-core fonts-noto-cjk fonts-noto-mono
  zenity xdg-utils
  # Packaging and its checks: dpkg-buildflags and dpkg-shlibdeps, the
  # desktop-entry and AppStream validators, lintian, the manual page's
  # scdoc and groff, the JSON schema's validator, the SVG loader that reads
  # the scalable icons, systemd-analyze for the weekly clean's units, and
  # the shells whose completions are tested.
  dpkg-dev file desktop-file-utils appstream lintian scdoc groff-base python3-jsonschema librsvg2-common systemd
  zsh fish
  # The stand-in for a network share that stops answering (dead_fs).
  fuse3 libfuse3-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

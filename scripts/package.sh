#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Brellvane the way Debian builds packages — Release, with the flags
# of dpkg-buildflags, hardening included — and makes its Debian package with
# cpack. Warnings stay warnings unless -DBRELLVANE_WARNINGS_AS_ERRORS=ON is passed.
# Usage: scripts/package.sh [build-dir] [more cmake arguments...]
# The last line of the output is the path of the package.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-release}
shift || true
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
# Given on the command line, not through the environment, so that they also
# replace what an earlier configuration left in the cache. CMake passes no
# CPPFLAGS of its own; _FORTIFY_SOURCE travels with the compiler's flags.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRELLVANE_TESTS=OFF \
  -DCMAKE_C_FLAGS="$CFLAGS $CPPFLAGS" -DCMAKE_CXX_FLAGS="$CXXFLAGS $CPPFLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" "$@" >/dev/null
cmake --build "$dir" -j "${JOBS:-$(nproc)}"
rm -f "$dir"/brellvane_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
realpath "$dir"/brellvane_*.deb

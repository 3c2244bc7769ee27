#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Brellvane and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# A first build here is a user's: a newer compiler's warnings must not stop
# it. A build directory that exists keeps its own choice.
first=()
[ -f build/CMakeCache.txt ] || first=(-DBRELLVANE_WARNINGS_AS_ERRORS=OFF)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${first[@]}" >/dev/null
cmake --build build --target brellvane
exec ./build/brellvane "$@"

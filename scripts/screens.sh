#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes pictures of the main screens into build/screens/ (or the directory
# given), drawn offscreen from sample models: open them and look. The
# overview and a category are also copied to docs/, for the README and the
# AppStream metainfo.
#   scripts/screens.sh [BUILD_DIR] [NAME...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
if [ ! -x "$build/tests/screens" ]; then
  cmake -S . -B "$build" -G Ninja >/dev/null
  cmake --build "$build" --target screens
fi
mkdir -p "$build/screens"
"$build/tests/screens" "$build/screens" "$@"
# The README and the AppStream metainfo show two of them from docs/.
for picture in overview-light:overview detail-en-light:category; do
  drawn="$build/screens/${picture%%:*}.png" kept="docs/${picture#*:}.png"
  if [ -f "$drawn" ] && ! cmp -s "$drawn" "$kept"; then
    mkdir -p docs
    cp "$drawn" "$kept"
  fi
done
echo "screens: $(ls "$build/screens" | wc -l) pictures in $build/screens"

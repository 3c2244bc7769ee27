#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What gathering the entries under their projects adds to a scan: scan_home
# with and without it (--no-projects), in alternating runs (RUNS, default
# 11), over a home of many projects made by make_projects.py when missing.
# Prints both medians and their ratio.
#   compare-projects.sh HOME_TREE [PROJECTS]
set -euo pipefail
tree=${1:?usage: compare-projects.sh HOME_TREE [PROJECTS]}
count=${2:-2000}
runs=${RUNS:-11}
build=${BUILD_DIR:-build}
here=$(dirname "$0")
cmake --build "$build" --target scan_home >/dev/null
[ -d "$tree/code" ] || python3 "$here/make_projects.py" "$tree" --projects "$count"
scan() {
  env -i PATH=/usr/bin:/bin HOME="$tree" XDG_CONFIG_HOME="$tree/.config" XDG_CACHE_HOME="$tree/.cache" \
    XDG_DATA_HOME="$tree/.local/share" "$build/bench/scan_home" "$@" | awk -F'\t' '$1 == "total" { print $4 }'
}
scan >/dev/null  # a warm page cache for both
with=() without=()
for _ in $(seq "$runs"); do
  with+=("$(scan)")
  without+=("$(scan --no-projects)")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
a=$(median "${with[@]}") b=$(median "${without[@]}")
awk -v a="$a" -v b="$b" 'BEGIN { printf "scan_home %.3f s, without projects %.3f s: ratio %.3f\n", a, b, a / b }'

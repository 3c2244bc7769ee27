#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times measure_tree against GNU du on one tree, on a warm page cache.
#
#   bench/compare-du.sh TREE [SCALE]
#
# TREE is created with make_tree.py at SCALE (default 1) when it does not
# exist. Environment: BUILD_DIR (default build), RUNS (default 7),
# MAKE_TREE (default ../shared/bench/make_tree.py beside the repository).
# Prints the median wall-clock time of each tool, their ratio and both totals.
set -euo pipefail
export LC_ALL=C
repo=$(cd "$(dirname "$0")/.." && pwd)
tree=${1:?usage: compare-du.sh TREE [SCALE]}
scale=${2:-1}
runs=${RUNS:-7}
source "$repo/bench/lib/common.sh"
prepare "$tree" "$scale"
measure="$build/bench/measure_tree"
clean_env "$tree"


# Warm the page cache (dentries and inodes) for both tools.
"$measure" "$tree" >/dev/null
du -s -B1 "$tree" >/dev/null

ours=() theirs=()
for ((i = 0; i < runs; i++)); do
  ours+=("$(seconds "${clean[@]}" "$measure" "$tree")")
  theirs+=("$(seconds "${clean[@]}" du -s -B1 "$tree")")
done
m_ours=$(printf '%s\n' "${ours[@]}" | median)
m_du=$(printf '%s\n' "${theirs[@]}" | median)

printf 'tree          %s\n' "$tree"
printf 'measure_tree  %.3f s (median of %d)  %s bytes\n' "$m_ours" "$runs" "$("$measure" "$tree" | cut -f1)"
printf 'du -s -B1     %.3f s (median of %d)  %s bytes\n' "$m_du" "$runs" "$(du -s -B1 "$tree" | cut -f1)"
printf 'ratio         %.2f (measure_tree / du)\n' "$(awk -v a="$m_ours" -v b="$m_du" 'BEGIN { print a / b }')"

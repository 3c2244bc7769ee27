#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times the application's whole scan of a synthetic home (scan_home) against
# `gdu -n` and GNU `du -s` over the same home, in alternating runs: pinned to
# one processor, to two, and on all of them; with a warm page cache and, when
# run as root, with a cold one (the page cache is dropped before every run).
#
#   bench/compare-scan.sh HOME_TREE [SCALE]
#
# HOME_TREE is created with make_tree.py at SCALE (default 1) when missing.
# Environment: BUILD_DIR, RUNS (default 5), MAKE_TREE as for compare-du.sh;
# COLD=0 skips the cold runs. Prints the medians, the ratios of the medians
# and the peak resident memory of scan_home.
set -euo pipefail
export LC_ALL=C
repo=$(cd "$(dirname "$0")/.." && pwd)
home_tree=$(realpath -m "${1:?usage: compare-scan.sh HOME_TREE [SCALE]}")
scale=${2:-1}
runs=${RUNS:-5}
cold=${COLD:-1}
source "$repo/bench/lib/common.sh"
prepare "$home_tree" "$scale"
command -v gdu >/dev/null || { echo "gdu is not installed" >&2; exit 1; }
[ "$(id -u)" = 0 ] || cold=0

clean_env "$home_tree"
scan=("${clean[@]}" "$build/bench/scan_home")
drop_caches() { sync && echo 3 >/proc/sys/vm/drop_caches; }

# processors (a taskset list, or "all"), cache (warm or cold): one line of medians and ratios.
compare() {
  local cpus=$1 cache=$2 pin=()
  [ "$cpus" = all ] || pin=(taskset -c "$cpus")
  local t_scan=() t_gdu=() t_du=() i
  for ((i = 0; i < runs; i++)); do
    [ "$cache" = cold ] && drop_caches
    t_scan+=("$(seconds "${pin[@]}" "${scan[@]}")")
    [ "$cache" = cold ] && drop_caches
    t_gdu+=("$(seconds "${pin[@]}" "${clean[@]}" gdu -n -p "$home_tree")")
    [ "$cache" = cold ] && drop_caches
    t_du+=("$(seconds "${pin[@]}" "${clean[@]}" du -s -B1 "$home_tree")")
  done
  local m_scan m_gdu m_du
  m_scan=$(printf '%s\n' "${t_scan[@]}" | median)
  m_gdu=$(printf '%s\n' "${t_gdu[@]}" | median)
  m_du=$(printf '%s\n' "${t_du[@]}" | median)
  printf '%-12s %-5s scan_home %7.3f s  gdu -n %7.3f s  du -s %7.3f s  scan/gdu %.2f  scan/du %.2f\n' \
    "$cpus" "$cache" "$m_scan" "$m_gdu" "$m_du" \
    "$(awk -v a="$m_scan" -v b="$m_gdu" 'BEGIN { print a / b }')" "$(awk -v a="$m_scan" -v b="$m_du" 'BEGIN { print a / b }')"
}

"${scan[@]}" >/dev/null  # warms the cache
gdu -n -p "$home_tree" >/dev/null
du -s -B1 "$home_tree" >/dev/null
peak_kib=$(/usr/bin/time -f %M "${scan[@]}" 2>&1 >/dev/null | tail -n 1)
read -r _ entries bytes _ < <("${scan[@]}" | awk -F'\t' '$1 == "total"')
printf 'home         %s (%s entries listed, %s bytes)\n' "$home_tree" "$entries" "$bytes"
printf 'processors   %s available; runs alternate, %d of each, medians shown\n' "$(nproc)" "$runs"
printf 'peak memory  scan_home %d KiB\n' "$peak_kib"

first=$(taskset -pc $$ | sed 's/.*: //' | tr ',-' '\n\n' | head -n 1)
second=$(taskset -pc $$ | sed 's/.*: //' | tr ',-' '\n\n' | sed -n 2p)
caches=(warm)
[ "$cold" = 1 ] && caches+=(cold)
for cache in "${caches[@]}"; do
  for cpus in "$first" "$first,${second:-$first}" all; do
    compare "$cpus" "$cache"
  done
done

#!/usr/bin/env bash
# Times the application's whole scan (scan_home, six size workers) of a
# synthetic home against GNU du run over every entry the scan listed, on a
# warm page cache.
#
#   bench/compare-scan.sh HOME_TREE [SCALE]
#
# HOME_TREE is created with make_tree.py at SCALE (default 1) when missing.
# Environment: BUILD_DIR, RUNS (default 5), MAKE_TREE as for compare-du.sh.
# du is timed twice: one process per entry (the entries in turn, exactly as
# the scan measures them, each on its own) and one process for all of them
# (--files0-from, which counts a file shared by two entries only once).
set -euo pipefail
export LC_ALL=C
repo=$(cd "$(dirname "$0")/.." && pwd)
home_tree=$(realpath -m "${1:?usage: compare-scan.sh HOME_TREE [SCALE]}")
scale=${2:-1}
runs=${RUNS:-5}
source "$repo/bench/lib/common.sh"
prepare "$home_tree" "$scale"
entries=$(mktemp)
trap 'rm -f "$entries"' EXIT

scan() {
  env -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_STATE_HOME -u ANDROID_HOME \
    -u ANDROID_SDK_ROOT -u SNAP -u SNAP_NAME -u SNAP_REAL_HOME HOME="$home_tree" "$build/bench/scan_home" "$@"
}
du_each() { xargs -0 -n 1 du -s -B1 <"$entries"; }
du_once() { du -s -B1 -c --files0-from="$entries"; }

scan --entries "$entries" >/dev/null  # warms the cache and lists the entries
du_once >/dev/null

t_scan=() t_each=() t_once=()
for ((i = 0; i < runs; i++)); do
  t_scan+=("$(seconds scan)")
  t_each+=("$(seconds du_each)")
  t_once+=("$(seconds du_once)")
done
m_scan=$(printf '%s\n' "${t_scan[@]}" | median)
m_each=$(printf '%s\n' "${t_each[@]}" | median)
m_once=$(printf '%s\n' "${t_once[@]}" | median)

count=$(tr -cd '\0' <"$entries" | wc -c)
scan_total=$(scan | awk -F'\t' '$1 == "total" { print $3 }')
each_total=$(du_each | awk -F'\t' '{ s += $1 } END { printf "%.0f\n", s }')
once_total=$(du_once | awk -F'\t' '$2 == "total" { print $1 }')
printf 'home                  %s (%d entries listed)\n' "$home_tree" "$count"
printf 'scan_home             %.3f s (median of %d)  %s bytes\n' "$m_scan" "$runs" "$scan_total"
printf 'du, one per entry     %.3f s (median of %d)  %s bytes\n' "$m_each" "$runs" "$each_total"
printf 'du, all in one        %.3f s (median of %d)  %s bytes\n' "$m_once" "$runs" "$once_total"
printf 'ratio                 %.2f against one du per entry, %.2f against one du for all\n' \
  "$(awk -v a="$m_scan" -v b="$m_each" 'BEGIN { print a / b }')" "$(awk -v a="$m_scan" -v b="$m_once" 'BEGIN { print a / b }')"

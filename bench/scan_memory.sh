#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Peak resident memory and wall time of the application's whole scan
# (scan_home) of synthetic homes of growing size, each run from an empty
# environment: what a scan holds should follow the entries it lists, not
# the number of folders it walks. Optionally against another scan_home
# (say, built from an older commit), in alternating runs.
#
#   bench/scan_memory.sh TREES_DIR [SCALE...]
#
# TREES_DIR/home-SCALE is created with make_tree.py (seed SEED, default 3)
# when missing; SCALES default to 1 5 20. Environment: BUILD_DIR, MAKE_TREE
# as for compare-du.sh, RUNS (default 5), OTHER=path/to/another/scan_home.
# Prints per scale and program the median peak resident memory, its ratio
# to the first scale's, and the median wall time of the scan.
set -euo pipefail
export LC_ALL=C
repo=$(cd "$(dirname "$0")/.." && pwd)
trees=$(realpath -m "${1:?usage: scan_memory.sh TREES_DIR [SCALE...]}")
shift
scales=("$@")
[ ${#scales[@]} -gt 0 ] || scales=(1 5 20)
runs=${RUNS:-5}
seed=${SEED:-3}
source "$repo/bench/lib/common.sh"
cmake --build "$build" --target scan_home >/dev/null
programs=("$build/bench/scan_home")
[ -z "${OTHER:-}" ] || programs+=("$(realpath "$OTHER")")
mkdir -p "$trees"

# program, home: "<peak KiB> <seconds>" of one run.
measure() {
  clean_env "$2"
  /usr/bin/time -f 'peak %M' "${clean[@]}" "$1" 2>&1 | awk '/^total/ { s = $4 } /^peak/ { k = $2 } END { print k, s }'
}

declare -A first
for scale in "${scales[@]}"; do
  home=$trees/home-$scale
  [ -e "$home" ] || python3 "$make_tree" "$home" --scale "$scale" --seed "$seed" >/dev/null
  declare -A kib=() secs=()
  for ((i = 0; i < runs; i++)); do
    for p in "${!programs[@]}"; do
      read -r k s < <(measure "${programs[$p]}" "$home")
      kib[$p]+="$k "
      secs[$p]+="$s "
    done
  done
  for p in "${!programs[@]}"; do
    k=$(printf '%s\n' ${kib[$p]} | median)
    s=$(printf '%s\n' ${secs[$p]} | median)
    [ -n "${first[$p]:-}" ] || first[$p]=$k
    printf 'scale %-4s %-40s peak %6.1f MiB (%.2f x scale %s)  scan %.3f s\n' "$scale" "${programs[$p]}" \
      "$(awk -v k="$k" 'BEGIN { print k / 1024 }')" "$(awk -v k="$k" -v f="${first[$p]}" 'BEGIN { print k / f }')" \
      "${scales[0]}" "$s"
  done
done

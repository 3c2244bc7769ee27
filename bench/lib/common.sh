# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the comparison scripts: builds the measuring programs, creates a
# missing tree with make_tree.py, and times commands. Source it after setting
# `repo`; it sets `build` and `make_tree`.
build=${BUILD_DIR:-$repo/build}
make_tree=${MAKE_TREE:-$repo/../shared/bench/make_tree.py}

# home: the prefix of a command that runs with an empty environment but for
# HOME, PATH and the locale, so that no tool variable of this machine
# (PYENV_ROOT, CARGO_HOME, …) points a scan outside the synthetic home.
clean_env() { clean=(env -i HOME="$1" PATH="$PATH" LC_ALL=C); }

# tree, scale: builds the programs and makes the tree when it is missing.
prepare() {
  if [ ! -d "$build" ]; then cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null; fi
  cmake --build "$build" --target measure_tree scan_home >/dev/null
  [ -e "$1" ] || python3 "$make_tree" "$1" --scale "$2"
}

seconds() {  # command...: wall-clock seconds of one run, output discarded
  local start=$EPOCHREALTIME
  "$@" >/dev/null
  awk -v end="$EPOCHREALTIME" -v start="$start" 'BEGIN { print end - start }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How often an idle window wakes up. Starts the program under Xvfb on a
# synthetic home (make_tree.py, scale 1), waits for the scan's end, and
# counts the voluntary context switches of its main thread over SECONDS
# (default 20), from /proc/PID/task/PID/status; then cleans the Safe entries
# of VS Code's cached data and counts again. An idle window should cause none.
#
#   bench/idle_wakeups.sh [SECONDS]
#
# Environment: BUILD_DIR (default build), MAKE_TREE as for the tests.
[ -n "${JOURNEY_ON_BUS:-}" ] || JOURNEY_ON_BUS=1 exec dbus-run-session -- bash "$0" "$@"
repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(realpath "${BUILD_DIR:-$repo/build}")
binary=$build_dir/brellvane
seconds=${1:-20}
source "$repo/tests/e2e/lib/session.sh"
source "$repo/tests/e2e/lib/journey.sh"
find_make_tree

start_desktop
JOURNEY_HOME=$(new_home)
/usr/bin/python3 "$MAKE_TREE" "$JOURNEY_HOME" --force --scale 1 >"$E2E_TMP/tree.log" 2>&1 ||
  fail "make_tree.py failed: $(tail -n 5 "$E2E_TMP/tree.log")"
start_app
wait_until 60 reads $'^push button\tRescan' || fail "the scan did not end"
program=$(pgrep -P "$APP" -x brellvane) || fail "no program process"

switches() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$program/task/$program/status"; }
# label: the main thread's wake-ups over the measuring time, the pointer away.
measure() {
  xdotool mousemove 0 0
  wait_until 5 picture_holds_still "$WIN" || fail "the window did not settle"
  local before after
  before=$(switches)
  sleep "$seconds"
  after=$(switches)
  printf '%-12s %4d voluntary switches of the main thread in %d s: %.2f per second\n' "$1" \
    $((after - before)) "$seconds" "$(awk -v n=$((after - before)) -v s="$seconds" 'BEGIN { print n / s }')"
}
measure "after scan"

category=vscodeCachedData
click_target SelectCategory "$category" scan
wait_until 3 reads $'^check box' || fail "$category did not open"
click_target SelectAllSafe "" scan select "$category"
something_ticked() { [ -n "$(ticked)" ]; }
wait_until 3 something_ticked || fail "\"Safe ones\" ticked nothing in $category"
state_args=(scan safe "$category" select "$category")
click_target Clean "" "${state_args[@]}"
wait_until 3 reads $'^dialog' || fail "no confirmation"
read -r cx cy < <(targets "${state_args[@]}" confirm | awk '$1 == "DialogButton" && $2 == 1 { print $3, $4; exit }')
click "$cx" "$cy"
wait_until 30 reads $'^label\t.* freed' || fail "the clean did not end"
measure "after clean"
close_app 10

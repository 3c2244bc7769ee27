#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A project's node_modules holds a network share (the dead_fs stand-in) that
# stops answering after the scan, as when its server dies. The user ticks
# that entry and deletes it; the deletion hangs in the kernel. F5 during the
# clean comes back at once and a click is still answered; closing the window
# makes it disappear within a few seconds, although a thread of the program
# stays blocked on the share; once the share is aborted the program ends
# with status 0. Screenshots: build/e2e-dead-mount-*.png.
# The accessibility bus tells when the scan has ended.
[ -n "${JOURNEY_ON_BUS:-}" ] || JOURNEY_ON_BUS=1 exec dbus-run-session -- bash "$0" "$@"
binary=$(realpath "$1")
build_dir=$(realpath "$2")
repo=$(realpath "$(dirname "$0")/../..")
source "$(dirname "$0")/lib/session.sh"
source "$(dirname "$0")/lib/journey.sh"

dead_fs="$build_dir/tests/dead_fs"
if ! [ -r /dev/fuse ] || ! [ -w /dev/fuse ]; then echo "SKIP: FUSE is not available here (no usable /dev/fuse)"; exit 77; fi
[ -x "$dead_fs" ] || fail "the FUSE stand-in was not built though /dev/fuse is here: install libfuse3-dev and rebuild"

share=""
fs_pid=""
# Fails every call waiting on the share, then detaches it and ends the
# stand-in. Also runs when the test fails, before the session's own clean-up.
abort_share() {
  [ -n "$share" ] || return 0
  local device connection
  device=$(awk -v p="$share" '$5 == p {d = $3} END {print d}' /proc/self/mountinfo)
  if [ -n "$device" ]; then
    connection=/sys/fs/fuse/connections/${device#*:}
    if [ ! -e "$connection" ]; then mount -t fusectl fusectl /sys/fs/fuse/connections 2>/dev/null || true; fi
    if [ -e "$connection/abort" ]; then echo 1 >"$connection/abort" || true; fi
  fi
  # Where the control files cannot be had, the stand-in's end aborts it too.
  if [ -n "$fs_pid" ]; then kill "$fs_pid" 2>/dev/null || true; fi
  fusermount3 -u -z "$share" 2>/dev/null || true
  share=""
}
trap 'abort_share; e2e_cleanup' EXIT

shot() { import -window "$win" "$build_dir/e2e-dead-mount-$1.png" || fail "screenshot $1 failed"; }
click() { click_and_wait "$win" "$1" "$2"; }
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN {printf "%.2f", b - a}'; }

start_desktop
home=$(new_home)
modules="$home/code/app/node_modules"
mkdir -p "$modules/left-pad"
echo '{"name": "app"}' >"$home/code/app/package.json"
echo '{"lockfileVersion": 3}' >"$modules/.package-lock.json"
head -c 300000 /dev/urandom >"$modules/left-pad/index.js"
share="$modules/share"
mkdir -p "$share"
"$dead_fs" "$share" --answering >"$E2E_TMP/dead_fs.out" 2>"$E2E_TMP/dead_fs.log" &
fs_pid=$!
E2E_PIDS+=($fs_pid)
wait_until 5 grep -q ready "$E2E_TMP/dead_fs.out" || {
  share=""
  skip_test "the FUSE stand-in could not mount: $(cat "$E2E_TMP/dead_fs.log")"
}

JOURNEY_HOME=$home
start_app
app=$APP
win=$WIN
wait_until 10 reads $'^push button\tRescan' || fail "the scan did not end"
kill -USR1 "$fs_pid"  # the share's server dies
wait_until 5 picture_holds_still "$win" || fail "the window did not settle after the scan"
shot overview

# The one category, node_modules, below the Projects entry and its group's
# header; its one card.
click 134 203
click 500 186
shot ticked
click 1048 683
shot dialog
read -r bx by < <(gradient_centre "$build_dir/e2e-dead-mount-dialog.png" 320 150 780 570) ||
  fail "no destructive button in the dialog (see e2e-dead-mount-dialog.png)"
click "$bx" "$by"
program=$(pgrep -P "$app" -x brellvane) || fail "no program process below its launcher"
blocked_on_share() {
  local t
  for t in /proc/"$program"/task/*; do
    [ "$(cat "$t/wchan" 2>/dev/null)" = request_wait_answer ] && return 0
  done
  return 1
}
# Kernels that hide wait channels show "0" for every thread: then only time tells.
reports_wait_channels() { grep -qv '^0$' /proc/"$program"/task/*/wchan 2>/dev/null; }
if ! wait_until 5 blocked_on_share; then
  reports_wait_channels && fail "no thread of the program waits on the share: the clean did not reach it ($(cat /proc/"$program"/task/*/wchan | tr "\0" " "); $(cat /proc/"$program"/comm))"
  echo "dead_mount: this kernel hides wait channels; the clean is taken to be on the share by now"
fi
shot cleaning

# F5 during the clean, then a click on the Overview entry of the sidebar.
started=$(now)
xdotool windowactivate --sync "$win" key F5
wait_until 5 picture_holds_still "$win" || fail "the window did not settle after F5 during the clean"
shot after-f5
click 134 77
shot answered
cmp -s "$build_dir/e2e-dead-mount-after-f5.png" "$build_dir/e2e-dead-mount-answered.png" &&
  fail "the window did not answer a click after F5 during the clean (see e2e-dead-mount-answered.png)"
echo "dead_mount: F5 and a click answered within $(since "$started") s"

started=$(now)
wmctrl -c Brellvane
window_gone() { ! xdotool search --onlyvisible --name '^Brellvane$' >/dev/null 2>&1; }
wait_until 5 window_gone || fail "the window was still there after the close request, during a clean on a dead share"
echo "dead_mount: the window disappeared $(since "$started") s after the close request"
kill -0 "$program" 2>/dev/null && echo "dead_mount: the process waits for its thread blocked on the share, as it must"

started=$(now)
abort_share
wait_for_exit "$app" 10 || fail "the program did not end within 10 s of the share being aborted"
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS: $(tail -n 20 "$E2E_TMP/app.log")"
echo "dead_mount: the program ended $(since "$started") s after the share was aborted, with status 0"
[ -e "$modules" ] || fail "the folder holding the share is gone"
echo "dead_mount: ok"

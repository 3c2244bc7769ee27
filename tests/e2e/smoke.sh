#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program under a real X server, window manager and session bus:
# the window appears at its default size, refuses to shrink, and a close
# request through the window manager ends the process with status 0.
binary=$(realpath "$1")
build_dir=$(realpath "$2")
source "$(dirname "$0")/lib/session.sh"

start_x
home=$(new_home)
mkdir -p "$home/.cache/pip" "$home/proj/app/node_modules"
echo data >"$home/.cache/pip/wheel"

HOME=$home dbus-run-session -- "$binary" >"$E2E_TMP/app.log" 2>&1 &
app=$!
E2E_PIDS+=($app)

win=$(wait_for_window Brellvane 15) || fail "no window named Brellvane appeared"
wait_until_placed "$win" || fail "the window manager did not place the window"
read -r w h < <(window_size "$win")
[ "$w" = 1100 ] && [ "$h" = 720 ] || fail "window is ${w}x${h}, expected 1100x720"
# What makes the window manager refuse the shrink below.
xprop -id "$win" WM_NORMAL_HINTS | grep -q "program specified minimum size: 1100 by 720" ||
  fail "no minimum size of 1100x720: $(xprop -id "$win" WM_NORMAL_HINTS)"

xdotool windowsize "$win" 700 400
# The window manager handles requests in order: once a move asked after the
# shrink has happened, the shrink has been answered too.
timeout $((5 * E2E_SLACK)) xdotool windowmove --sync "$win" 37 41 >/dev/null || fail "the window manager did not move the window"
read -r w h < <(window_size "$win")
[ "$w" -ge 1100 ] && [ "$h" -ge 720 ] || fail "window shrank to ${w}x${h}"

import -window "$win" "$build_dir/e2e-smoke.png" || fail "screenshot failed"

wmctrl -c Brellvane
wait_for_exit "$app" 5 || fail "the program did not end within 5 s of the close request"
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS: $(tail -n 20 "$E2E_TMP/app.log")"
[ ! -e "$home/Brellvane" ] || fail "created files outside the configuration directory"

# Without any home — no HOME and a user id without a password entry — the
# program still starts and closes cleanly. The session bus refuses such a
# user, so this run has none.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  cd "$E2E_TMP"
  env -u HOME -u XDG_CONFIG_HOME -u DBUS_SESSION_BUS_ADDRESS \
    setpriv --reuid=54321 --regid=54321 --clear-groups "$binary" >"$E2E_TMP/nohome.log" 2>&1 &
  app=$!
  E2E_PIDS+=($app)
  win=$(wait_for_window Brellvane 15) || fail "without a home: no window ($(tail -n 5 "$E2E_TMP/nohome.log"))"
  wmctrl -c Brellvane
  wait_for_exit "$app" 5 || fail "without a home: did not end within 5 s"
  [ "$EXIT_STATUS" = 0 ] || fail "without a home: exit status $EXIT_STATUS"
fi
echo "smoke: ok"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window remembers its size, position and maximised state: the real
# program runs three times with the same home under a window manager. The
# window is moved, resized and closed through the window manager, and the
# next run must open with the same client geometry (measured the same way
# both times, so decoration offsets cancel out). geometry.json must hold
# the frame's position and the client's size. A stored position that lies
# off every monitor gives a centred window of the stored size.
binary=$(realpath "$1")
build_dir=$(realpath "$2")
source "$(dirname "$0")/lib/session.sh"

# "X Y W H": the client area's absolute position and size.
client_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X:/{x=$4} /Absolute upper-left Y:/{y=$4}
    /^  Width:/{w=$2} /^  Height:/{h=$2} END{print x, y, w, h}'
}

# "LEFT RIGHT TOP BOTTOM": the decoration the window manager put around it.
frame_extents() {
  xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ',' | awk '{print $1, $2, $3, $4}'
}

# Waits until the client geometry equals $2 (or until $3 tenths of a second passed).
wait_for_geometry() {
  local win=$1 want=$2 limit=${3:-50} i
  for i in $(seq 1 $((limit * E2E_SLACK))); do
    [ "$(client_geometry "$win")" = "$want" ] && return 0
    sleep 0.1
  done
  return 1
}

# The integer stored for $2 in the JSON file $1.
stored() { sed -n "s/^  \"$2\": \(-\{0,1\}[0-9a-z]*\),\{0,1\}\$/\1/p" "$1"; }

run_app() {  # log name; sets APP and WIN
  HOME=$home dbus-run-session -- "$binary" >"$E2E_TMP/$1.log" 2>&1 &
  APP=$!
  E2E_PIDS+=($APP)
  WIN=$(wait_for_window Brellvane 15) || fail "$1: no window named Brellvane appeared"
  wait_until_placed "$WIN" || fail "$1: the window manager did not place the window"
}

close_app() {  # log name
  wmctrl -c Brellvane
  wait_for_exit "$APP" 5 || fail "$1: the program did not end within 5 s of the close request"
  [ "$EXIT_STATUS" = 0 ] || fail "$1: exit status $EXIT_STATUS: $(tail -n 20 "$E2E_TMP/$1.log")"
}

start_x
home=$(new_home)
geometry_file="$home/.config/Brellvane/geometry.json"

# Run 1: no stored geometry. Move and resize through the window manager.
run_app first
[ ! -e "$geometry_file" ] || fail "geometry.json exists before the first close"
read -r x0 y0 _ < <(client_geometry "$WIN")
xdotool windowsize "$WIN" 1300 850
xdotool windowmove "$WIN" 237 151
for i in $(seq 1 $((50 * E2E_SLACK))); do
  read -r x1 y1 w1 h1 < <(client_geometry "$WIN")
  [ "$w1 $h1" = "1300 850" ] && [ "$x1 $y1" != "$x0 $y0" ] && break
  sleep 0.1
done
[ "$w1 $h1" = "1300 850" ] || fail "first run: resize gave ${w1}x${h1}"
[ "$x1 $y1" != "$x0 $y0" ] || fail "first run: the window did not move from $x0 $y0"
read -r left right top bottom < <(frame_extents "$WIN")
close_app first

[ -f "$geometry_file" ] || fail "no geometry.json after the first run"
[ "$(wc -l <"$geometry_file")" = 7 ] || fail "geometry.json is not seven lines: $(cat "$geometry_file")"
[ "$(stored "$geometry_file" width)" = 1300 ] || fail "stored width: $(cat "$geometry_file")"
[ "$(stored "$geometry_file" height)" = 850 ] || fail "stored height: $(cat "$geometry_file")"
[ "$(stored "$geometry_file" maximized)" = false ] || fail "stored maximized: $(cat "$geometry_file")"
# The stored position is the frame's: the client's minus the decoration.
[ "$(stored "$geometry_file" x)" = $((x1 - left)) ] || fail "stored x, client at $x1, left frame $left: $(cat "$geometry_file")"
[ "$(stored "$geometry_file" y)" = $((y1 - top)) ] || fail "stored y, client at $y1, top frame $top: $(cat "$geometry_file")"

# Run 2: opens where the first run was closed; then gets maximised.
run_app second
wait_for_geometry "$WIN" "$x1 $y1 $w1 $h1" ||
  fail "second run opened at $(client_geometry "$WIN"), the first was closed at $x1 $y1 $w1 $h1"
wmctrl -r Brellvane -b add,maximized_vert,maximized_horz
for i in $(seq 1 $((50 * E2E_SLACK))); do
  xprop -id "$WIN" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ && break
  sleep 0.1
done
# The state reached the program before the close request, which the window
# manager sends after it.
close_app second
[ "$(stored "$geometry_file" maximized)" = true ] || fail "maximized not stored: $(cat "$geometry_file")"

# Run 3: opens maximised.
run_app third
for i in $(seq 1 $((50 * E2E_SLACK))); do
  state=$(xprop -id "$WIN" _NET_WM_STATE)
  case $state in *MAXIMIZED_VERT*MAXIMIZED_HORZ* | *MAXIMIZED_HORZ*MAXIMIZED_VERT*) break ;; esac
  sleep 0.1
done
case $state in
  *MAXIMIZED_VERT*MAXIMIZED_HORZ* | *MAXIMIZED_HORZ*MAXIMIZED_VERT*) ;;
  *) fail "third run is not maximised: $state" ;;
esac
close_app third

# Run 4: a position off every monitor is not used; the stored size is.
printf '{\n  "width": 1200,\n  "height": 800,\n  "x": 5000,\n  "y": 4000,\n  "maximized": false\n}\n' >"$geometry_file"
run_app fourth
read -r x4 y4 w4 h4 < <(client_geometry "$WIN")
[ "$w4 $h4" = "1200 800" ] || fail "fourth run: size ${w4}x${h4}, stored 1200x800"
read -r screen_w screen_h < <(xdpyinfo | awk '/dimensions:/{split($2, d, "x"); print d[1], d[2]}')
# Centred on the screen, give or take the decoration around the client.
dx=$((x4 + w4 / 2 - screen_w / 2)); dx=${dx#-}
dy=$((y4 + h4 / 2 - screen_h / 2)); dy=${dy#-}
[ "$dx" -le $((left + right)) ] && [ "$dy" -le $((top + bottom)) ] ||
  fail "fourth run not centred: client at $x4 $y4 ${w4}x${h4} on ${screen_w}x${screen_h}"
close_app fourth

import -window root "$build_dir/e2e-geometry.png" 2>/dev/null || true
echo "geometry: ok"

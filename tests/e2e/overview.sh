#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program scans a synthetic developer home under a real X server:
# the window shows the chrome at once and the overview fills in as the scan
# goes on. Screenshots: build/e2e-overview-first.png (as soon as the window
# is up) and build/e2e-overview.png (once the overview stands).
binary=$(realpath "$1")
build_dir=$(realpath "$2")
repo=$(realpath "$(dirname "$0")/../..")
source "$(dirname "$0")/lib/session.sh"

make_tree=""
for candidate in "${MAKE_TREE:-}" "$repo/../shared/bench/make_tree.py" "$repo/../../shared/bench/make_tree.py"; do
  if [ -n "$candidate" ] && [ -f "$candidate" ]; then make_tree=$candidate; break; fi
done
[ -n "$make_tree" ] || skip_test "make_tree.py not found beside the repository; set MAKE_TREE"

# "r g b" of a pixel of a PNG.
pixel_at() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r+0.5)] %[fx:int(255*p{$2,$3}.g+0.5)] %[fx:int(255*p{$2,$3}.b+0.5)]" info:
}
# Whether the pixel lies within $5 of the colour "R G B" in $4 on every channel.
near() {
  local r g b er eg eb
  read -r r g b < <(pixel_at "$1" "$2" "$3")
  read -r er eg eb <<<"$4"
  local d
  for d in $((r - er)) $((g - eg)) $((b - eb)); do
    [ "${d#-}" -le "$5" ] || return 1
  done
}

start_x
home=$(new_home)
/usr/bin/python3 "$make_tree" "$home" --force --scale 0.3 >"$E2E_TMP/tree.log" 2>&1 ||
  fail "make_tree.py failed: $(tail -n 5 "$E2E_TMP/tree.log")"

env -u ANDROID_HOME -u ANDROID_SDK_ROOT HOME="$home" XDG_CONFIG_HOME="$home/.config" \
  XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" XDG_STATE_HOME="$home/.local/state" \
  LANGUAGE=en LANG=C.UTF-8 dbus-run-session -- "$binary" >"$E2E_TMP/app.log" 2>&1 &
app=$!
E2E_PIDS+=($app)

win=$(wait_for_window Brellvane 15) || fail "no window named Brellvane appeared"
wait_until_placed "$win" || fail "the window manager did not place the window"
first="$build_dir/e2e-overview-first.png"
import -window "$win" "$first" || fail "screenshot failed"

white="255 255 255"
window_bg="242 241 244"   # the light palette's window colour
pink="216 27 96"          # the start of the hero card's gradient
# The chrome is there from the first frame: toolbar, sidebar, footer.
near "$first" 600 20 "$white" 2 || fail "no toolbar in the first frame: $(pixel_at "$first" 600 20)"
near "$first" 130 400 "$white" 2 || fail "no sidebar in the first frame: $(pixel_at "$first" 130 400)"
near "$first" 600 700 "$white" 2 || fail "no footer in the first frame: $(pixel_at "$first" 600 700)"
# The overview entry is selected: the accent at 14 % over the sidebar.
near "$first" 240 60 "255 232 242" 3 || fail "overview entry not selected: $(pixel_at "$first" 240 60)"

# The hero card appears as soon as the scan has found something; wait for
# the scan to finish (the toolbar's button reads Rescan again: the same
# pixels twice in a row) and take the final picture.
shot="$build_dir/e2e-overview.png"
previous=""
for i in $(seq 1 $((100 * E2E_SLACK))); do
  import -window "$win" "$shot" || fail "screenshot failed"
  if near "$shot" 296 132 "$pink" 14; then
    now=$(md5sum <"$shot")
    [ "$now" = "$previous" ] && break
    previous=$now
  fi
  sleep 0.3
done
near "$shot" 296 132 "$pink" 14 || fail "no hero card after the scan: $(pixel_at "$shot" 296 132)"
near "$shot" 279 300 "$window_bg" 2 || fail "content background: $(pixel_at "$shot" 279 300)"
# The donut card below the hero: its white surface beside the ring.
near "$shot" 300 400 "$white" 2 || fail "no donut card: $(pixel_at "$shot" 300 400)"
# The first sidebar group's glyph and title in the group colour, below the overview entry.
if near "$shot" 60 120 "$white" 0 && near "$shot" 80 120 "$white" 0; then
  fail "no group header in the sidebar"
fi

wmctrl -c Brellvane
wait_for_exit "$app" 10 || fail "the program did not end within 10 s of the close request"
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS: $(tail -n 20 "$E2E_TMP/app.log")"
echo "overview: ok"

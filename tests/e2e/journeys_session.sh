#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Leaving and coming back, and the keyboard, on the real program:
#  7. closing the window while the scan is still going (a folder among the
#     projects on a mount that stopped answering holds it up) takes the
#     window away at once, and the program ends with status 0 as soon as
#     nothing holds a thread of it (the share's end); the next start opens with the window's geometry, the theme
#     and the language of the last run;
#  6. F5 and Control+r start a rescan (a category emptied on disk leaves), Escape closes overlays one level at a
#     time, and the wheel and the keys scroll the overview to both ends and
#     no further.
# Screenshots: build/e2e/session-*.png.
[ -n "${JOURNEY_ON_BUS:-}" ] || JOURNEY_ON_BUS=1 exec dbus-run-session -- bash "$0" "$@"
binary=$(realpath "$1")
build_dir=$(realpath "$2")
repo=$(realpath "$(dirname "$0")/../..")
source "$(dirname "$0")/lib/session.sh"
source "$(dirname "$0")/lib/journey.sh"
find_make_tree

start_desktop
JOURNEY_HOME=$(new_home)
/usr/bin/python3 "$MAKE_TREE" "$JOURNEY_HOME" --force --scale 0.05 >"$E2E_TMP/tree.log" 2>&1 ||
  fail "make_tree.py failed: $(tail -n 5 "$E2E_TMP/tree.log")"
settings="$JOURNEY_HOME/.config/Brellvane/settings.json"
geometry="$JOURNEY_HOME/.config/Brellvane/geometry.json"

# ---- 7. Leave during a scan and come back ---------------------------------
# A folder among the projects holds the scan up: a dead FUSE share where the
# machine has FUSE (E2E_WITHOUT_FUSE=1 tries the other way), else a stand-in
# preloaded into the program that holds the walk into it until it is let go.
dead_fs="$build_dir/tests/dead_fs"
slow_dir="$build_dir/tests/slow_dir.so"
if [ -z "${E2E_WITHOUT_FUSE:-}" ] && [ "$(id -u)" = 0 ] && [ -x "$dead_fs" ] && [ -e /dev/fuse ]; then
  # A folder among the projects: the project search walks into it.
  stuck="$JOURNEY_HOME/code/share"
  mkdir -p "$stuck"
  "$dead_fs" "$stuck" >"$E2E_TMP/dead.out" 2>&1 &
  dead=$!
  E2E_PIDS+=($dead)
  trap 'umount -l "$stuck" 2>/dev/null || true; e2e_cleanup' EXIT
  wait_until 5 grep -q ready "$E2E_TMP/dead.out" || fail "the dead mount did not come up"
else
  [ -f "$slow_dir" ] || fail "the stand-in for a share that stops answering was not built: $slow_dir"
  mkdir -p "$JOURNEY_HOME/code/slow-share"
  export LD_PRELOAD=$slow_dir BRELLVANE_SLOW_DIR_NAME=slow-share BRELLVANE_SLOW_RELEASE="$E2E_TMP/let-go"
  trap 'touch "$BRELLVANE_SLOW_RELEASE"; e2e_cleanup' EXIT
  echo "journeys_session: no FUSE here; a preloaded stand-in holds the scan"
fi
start_app
unset LD_PRELOAD BRELLVANE_SLOW_DIR_NAME
xdotool windowmove --sync "$WIN" 140 90 >/dev/null 2>&1 || true
xdotool windowsize --sync "$WIN" 1240 780 >/dev/null 2>&1 || true
wait_until_placed "$WIN" || fail "the window manager did not place the moved window"
read -r w0 h0 < <(window_size "$WIN")
wait_until 5 reads $'^push button\tCancel' || fail "no scan going on to close the window in"
shot session-scanning
# Dark theme and German, through the settings file the program keeps.
# Dark and Deutsch, chosen in Settings while the scan goes on.
JOURNEY_SIZE="${w0}x${h0}"
click_target About "" 
wait_until 3 reads $'^dialog' || fail "About did not open"
keys Escape
wait_until 3 no_longer_reads $'^dialog' || fail "Escape did not close About"
click_target AppMenu ""
wait_until 3 reads $'^dialog' || fail "Settings did not open"
click_target SettingsTheme dark overlay settings
click_target OpenLanguage "" overlay settings
wait_until 3 reads $'\tDeutsch' || { shot session-failed; fail "the language chooser did not open: $(a11y | head -n 30)"; }
click_target SettingsLang de overlay language
wait_until 3 grep -q '"language": "de"' "$settings" || fail "Deutsch was not stored: $(cat "$settings")"
grep -q '"theme": "dark"' "$settings" || fail "the dark theme was not stored: $(cat "$settings")"
keys Escape
wait_until 3 no_longer_reads $'^dialog' || fail "Escape did not close Settings"
reads $'^push button\tAbbrechen' || fail "the scan ended before the close: the close is not tested during a scan"
shot session-before-close
place() { xwininfo -id "$WIN" | awk '/Absolute upper-left X:/{x=$4} /Absolute upper-left Y:/{y=$4} END{print x, y}'; }
place0=$(place)
started=$(date +%s%N)
wmctrl -c Brellvane
wait_until 2 bash -c "! xdotool search --onlyvisible --name '^Brellvane\$' >/dev/null" ||
  fail "the window did not go at once on the close request during the scan"
elapsed_ms=$(( ($(date +%s%N) - started) / 1000000 ))
echo "the window went $elapsed_ms ms after the close request during the scan"
if [ -n "${dead:-}" ]; then
  # A thread of the program may sit in a request to the dead share, which
  # nothing can interrupt; it ends the moment the share is aborted.
  kill "$dead"
  wait "$dead" 2>/dev/null || true
  umount -l "$stuck" 2>/dev/null || true
else
  touch "$BRELLVANE_SLOW_RELEASE"
fi
wait_for_exit "$APP" 3 || fail "the program did not end within 3 s of the close request (and the share's end)"
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS after the close during the scan"
dead=""

# Back: the same size and place, dark, in German.
start_app
read -r w1 h1 < <(window_size "$WIN")
[ "$w1 $h1" = "$w0 $h0" ] || fail "the window came back ${w1}x${h1}, not ${w0}x${h0}"
[ "$(place)" = "$place0" ] || fail "the window came back at $(place), not at $place0"
wait_until 5 reads $'^push button\tEinstellungen' || fail "the window did not come back in German: $(a11y | head -n 5)"
shot session-restored
read -r r g b <<<"$(convert "$E2E_OUT/session-restored.png" -format "%[fx:int(255*p{600,20}.r)] %[fx:int(255*p{600,20}.g)] %[fx:int(255*p{600,20}.b)]" info:)"
[ "$r" -lt 80 ] && [ "$g" -lt 80 ] && [ "$b" -lt 80 ] || fail "the toolbar is not dark after the restart: $r $g $b"
echo "journey 7 (leave and come back): ok"

# ---- 6. The keyboard, in the restored German window -----------------------
JOURNEY_LANGUAGE=de
wait_until 10 reads $'^push button\tNeu scannen' || fail "the scan after the restart did not end"
# The total the Overview entry reads.
total() { a11y | awk -F'\t' '$1 == "page tab" { print $3; exit }'; }
total_is_not() { [ "$(total)" != "$1" ]; }
# Entries removed on disk leave the total with the next scan: F5 for one
# category, Control+r for another.
for pair in "npmLogs F5" "vscodeLogs ctrl+r"; do
  read -r id key <<<"$pair"
  before_total=$(total)
  targets scan items | /usr/bin/python3 -c '
import os, shutil, sys
for record in sys.stdin.buffer.read().split(b"\0"):
    if record.startswith(sys.argv[1].encode() + b"\t"):
        path = record.split(b"\t", 1)[1]
        shutil.rmtree(path) if os.path.isdir(path) and not os.path.islink(path) else os.remove(path)
' "$id"
  keys "$key"
  wait_until 10 total_is_not "$before_total" || fail "$key did not rescan: the total still reads $before_total"
  wait_until 10 reads $'^push button\tNeu scannen' || fail "the scan after $key did not end"
done
shot session-rescanned

# Escape steps back one overlay at a time.
click_target AppMenu ""
wait_until 3 reads $'^dialog' || fail "Settings did not open"
click_target OpenLanguage "" overlay settings
# (Deutsch is also the Settings' language field: look for another language.)
wait_until 3 reads $'\tEnglish' || fail "the language chooser did not open"
shot session-language
keys Escape
wait_until 3 no_longer_reads $'\tEnglish' || fail "Escape did not close the language chooser"
reads $'^dialog' || fail "the first Escape closed Settings as well"
keys Escape
wait_until 3 no_longer_reads $'^dialog' || fail "the second Escape did not close Settings"

# The overview scrolls with the wheel and the keys to both ends and no further.
centre_x=$((w0 / 2 + 130))
still() {
  xdotool mousemove --window "$WIN" 10 "$((h0 - 10))"
  wait_until 5 picture_holds_still "$WIN" || fail "the window did not settle for $1"
  shot "$1"
}
# Whether two screenshots show the same content area (the keys may move the
# focus ring in the toolbar meanwhile, and the scroll bar fades out).
same_content() {
  local geometry="$((w0 - 270 - 24))x$((h0 - 46 - 74))+270+46" n
  convert "$E2E_OUT/$1.png" -crop "$geometry" +repage "$E2E_TMP/a.png"
  convert "$E2E_OUT/$2.png" -crop "$geometry" +repage "$E2E_TMP/b.png"
  n=$(compare -metric AE "$E2E_TMP/a.png" "$E2E_TMP/b.png" null: 2>&1 || true)
  [ "$n" = 0 ]
}
xdotool mousemove --window "$WIN" "$centre_x" 400
still session-top
for i in $(seq 1 40); do xdotool mousemove --window "$WIN" "$centre_x" 400 click 5; done
still session-wheel-bottom
same_content session-top session-wheel-bottom && fail "the wheel did not scroll the overview"
xdotool mousemove --window "$WIN" "$centre_x" 400 click 5
still session-wheel-beyond
same_content session-wheel-bottom session-wheel-beyond || fail "the wheel scrolled past the end"
keys Home
still session-home
same_content session-top session-home || fail "Home did not return to the top"
keys Up
still session-up-beyond
same_content session-top session-up-beyond || fail "Up scrolled above the top"
for i in $(seq 1 12); do keys Page_Down; done
still session-keys-bottom
same_content session-wheel-bottom session-keys-bottom || fail "Page Down did not reach the same end as the wheel"
keys Down
still session-down-beyond
same_content session-keys-bottom session-down-beyond || fail "Down scrolled past the end"
for i in $(seq 1 40); do xdotool mousemove --window "$WIN" "$centre_x" 400 click 4; done
still session-wheel-top
same_content session-top session-wheel-top || fail "the wheel did not return to the top"
echo "journey 6 (keyboard): ok"
close_app 3
echo "journeys_session: ok"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program, driven with the mouse the way a user would: its window
# carries the built-in icon; open a category from the sidebar, tick an entry
# card, delete it through the confirmation dialog (checked on disk), open
# About and Settings and close them on the backdrop, pick a language in the
# chooser (checked in settings.json) and step back with Escape. Screenshots
# of every step land in the build directory as e2e-*.png.
binary=$(realpath "$1")
build_dir=$(realpath "$2")
source "$(dirname "$0")/lib/session.sh"

shot() { import -window "$win" "$build_dir/e2e-$1.png" || fail "screenshot $1 failed"; }

# Prints the mean brightness (0-255) of the 5x5 pixels around X Y of a PNG.
brightness() {
  /usr/bin/python3 - "$@" <<'EOF'
import sys
import gi
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf
png, x, y = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
pb = GdkPixbuf.Pixbuf.new_from_file(png)
data, stride, n = pb.get_pixels(), pb.get_rowstride(), pb.get_n_channels()
total = 0
for dy in range(-2, 3):
    for dx in range(-2, 3):
        p = (y + dy) * stride + (x + dx) * n
        total += data[p] + data[p + 1] + data[p + 2]
print(total // 75)
EOF
}

click() { click_and_wait "$win" "$1" "$2"; }

start_x
home=$(new_home)
registry="$home/.cargo/registry"
mkdir -p "$registry/cache" "$registry/index" "$registry/src"
head -c 400000 /dev/urandom >"$registry/cache/crates.bin"
head -c 90000 /dev/urandom >"$registry/index/index.bin"
head -c 20000 /dev/urandom >"$registry/src/src.bin"

HOME=$home dbus-run-session -- "$binary" >"$E2E_TMP/app.log" 2>&1 &
app=$!
E2E_PIDS+=($app)
win=$(wait_for_window Brellvane 15) || fail "no window named Brellvane appeared"
wait_until_placed "$win" || fail "the window manager did not place the window"
# The icon built into the program, whether or not one is installed.
# (Read whole: grep -q would stop reading early and fail the pipe.)
icon=$(xprop -id "$win" _NET_WM_ICON)
[[ $icon == *"Icon (128 x 128)"* ]] || fail "the window carries no 128 x 128 icon"
# The scan is over when the sidebar holds only the Overview, one group and
# its one category: the place of a fourth entry's chip is blank sidebar.
scanned=""
for i in $(seq 1 $((60 * E2E_SLACK))); do
  shot overview
  if [ "$(brightness "$build_dir/e2e-overview.png" 31 250)" -gt 250 ] &&
     [ "$(brightness "$build_dir/e2e-overview.png" 20 153)" -lt 240 ]; then
    scanned=yes
    break
  fi
  sleep 0.5
done
[ -n "$scanned" ] || fail "the scan did not end with one category listed (see e2e-overview.png)"

# The sidebar lists the Overview, then the one group left with its one
# category: Cargo registry, at the second entry's place.
click 134 153
shot detail
# The first card is the biggest entry, the cache folder.
click 500 186
shot detail-ticked
# The footer's delete button opens the confirmation.
click 1048 683
shot dialog
read -r bx by < <(gradient_centre "$build_dir/e2e-dialog.png" 320 150 780 570) ||
  fail "no destructive button in the dialog (see e2e-dialog.png)"
click "$bx" "$by"
for i in $(seq 1 $((50 * E2E_SLACK))); do
  [ -e "$registry/cache" ] || break
  sleep 0.2
done
[ ! -e "$registry/cache" ] || fail "the ticked entry is still on disk after the confirmed deletion"
wait_until 5 picture_holds_still "$win" || fail "the window did not settle after the deletion"
[ -e "$registry/index" ] && [ -e "$registry/src" ] || fail "an entry that was not ticked is gone"
shot deleted

# About, then a click on the dimmed backdrop closes it.
open_bright=$(brightness "$build_dir/e2e-deleted.png" 40 600)
click 1060 23
shot about
dimmed=$(brightness "$build_dir/e2e-about.png" 40 600)
[ "$dimmed" -lt $((open_bright - 30)) ] || fail "About does not dim the window ($open_bright -> $dimmed)"
click 40 600
shot about-closed
[ "$(brightness "$build_dir/e2e-about-closed.png" 40 600)" -gt $((dimmed + 30)) ] ||
  fail "a click on the backdrop did not close About"

# Settings, its language field, the chooser; listed by name, Deutsch is the
# seventh cell of the first column (after Automatic and five Latin names).
click 990 23
shot settings
click 550 488
shot language
click 350 331
shot settings-german
grep -q '"language": "de"' "$home/.config/Brellvane/settings.json" ||
  fail "choosing Deutsch did not store it: $(cat "$home/.config/Brellvane/settings.json" 2>/dev/null)"
# Keys go to the focused window; events sent to a window directly are ignored by GTK.
before=$(picture_of "$win")
xdotool windowactivate --sync "$win" key Escape
wait_for_new_picture "$win" "$before" || fail "the window did not answer Escape"
shot settings-closed
[ "$(brightness "$build_dir/e2e-settings-closed.png" 40 600)" -gt $((dimmed + 30)) ] ||
  fail "Escape did not close Settings"

wmctrl -c Brellvane
wait_for_exit "$app" 5 || fail "the program did not end within 5 s of the close request"
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS: $(tail -n 20 "$E2E_TMP/app.log")"
echo "screens_and_overlays: ok"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# An entry the user may not delete, in the real program run as an ordinary
# user: the confirmed deletion fails, the failed-items dialog offers
# "Show the list", and a click on it opens the list of entries to remove by
# hand with that entry, while the entry is still on disk. Screenshots land in
# the build directory as e2e-manual-*.png. Needs root to set up the entry.
binary=$(realpath "$1")
build_dir=$(realpath "$2")
source "$(dirname "$0")/lib/session.sh"

if [ "$(id -u)" != 0 ] || ! command -v setpriv >/dev/null; then
  echo "SKIP: manual_list needs root and setpriv"
  exit 77
fi

shot() { import -window "$win" "$build_dir/e2e-manual-$1.png" || fail "screenshot $1 failed"; }
click() { click_and_wait "$win" "$1" "$2"; }

# Prints "R G B" of the pixel X Y of a PNG.
pixel() {
  /usr/bin/python3 - "$@" <<'EOF'
import sys
import gi
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf
pb = GdkPixbuf.Pixbuf.new_from_file(sys.argv[1])
p = int(sys.argv[3]) * pb.get_rowstride() + int(sys.argv[2]) * pb.get_n_channels()
data = pb.get_pixels()
print(data[p], data[p + 1], data[p + 2])
EOF
}

# Prints the first row below the window's middle, in column 330 (inside the
# dialog panel, left of its text), where the panel gives way to the dimmed window.
panel_bottom() {
  /usr/bin/python3 - "$1" <<'EOF'
import sys
import gi
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf
pb = GdkPixbuf.Pixbuf.new_from_file(sys.argv[1])
data, stride, n = pb.get_pixels(), pb.get_rowstride(), pb.get_n_channels()
def bright(y):
    p = y * stride + 330 * n
    return data[p] + data[p + 1] + data[p + 2]
if bright(360) < 3 * 250:
    sys.exit(1)  # no white panel there
for y in range(360, pb.get_height()):
    if bright(y) < 3 * 230:
        print(y)
        sys.exit(0)
sys.exit(1)
EOF
}

start_x
home=$(new_home)
registry="$home/.cargo/registry"
mkdir -p "$registry/index" "$registry/locked"
head -c 300000 /dev/urandom >"$registry/locked/crates.bin"
head -c 20000 /dev/urandom >"$registry/index/index.bin"
chown -R 65534:65534 "$home"
chmod 755 "$E2E_TMP"  # the user must reach the home inside it
# The one folder the user cannot empty: root's, inside the user's own tree.
chown -R 0:0 "$registry/locked"
chmod 755 "$registry/locked"

HOME=$home setpriv --reuid=65534 --regid=65534 --clear-groups \
  dbus-run-session -- "$binary" >"$E2E_TMP/app.log" 2>&1 &
app=$!
E2E_PIDS+=($app)
win=$(wait_for_window Brellvane 15) || fail "no window named Brellvane appeared ($(tail -n 5 "$E2E_TMP/app.log"))"
wait_until_placed "$win" || fail "the window manager did not place the window"
# The scan is over when the sidebar lists the one category and nothing after it.
scanned=""
for i in $(seq 1 $((60 * E2E_SLACK))); do
  shot scanned
  read -r r g b < <(pixel "$build_dir/e2e-manual-scanned.png" 31 250)
  read -r r2 g2 b2 < <(pixel "$build_dir/e2e-manual-scanned.png" 20 153)
  if [ $((r + g + b)) -gt 750 ] && [ $((r2 + g2 + b2)) -lt 720 ]; then
    scanned=yes
    break
  fi
  sleep 0.5
done
[ -n "$scanned" ] || fail "the scan did not end with one category listed (see e2e-manual-scanned.png)"

click 134 153    # the one category
click 500 186    # its biggest entry: the locked folder
click 1048 683   # the footer's delete button
shot confirm
# The confirmation's destructive button is second from the end edge.
bottom=$(panel_bottom "$build_dir/e2e-manual-confirm.png") || fail "no dialog (see e2e-manual-confirm.png)"
click 640 $((bottom - 31))
for i in $(seq 1 $((50 * E2E_SLACK))); do
  shot failed
  b2=$(panel_bottom "$build_dir/e2e-manual-failed.png" || true)
  [ -n "$b2" ] && break
  sleep 0.2
done
[ -n "$b2" ] || fail "no failed-items dialog after the deletion (see e2e-manual-failed.png)"
[ -e "$registry/locked/crates.bin" ] || fail "the locked entry was deleted"
# "Show the list" sits left of "Close", the last button.
click 640 $((b2 - 31))
shot list
# The list's header chip is red; a category's would be its group's colour.
read -r r g b < <(pixel "$build_dir/e2e-manual-list.png" 300 82)
[ "$r" -gt 200 ] && [ "$g" -lt 110 ] || fail "the manual list is not shown (chip $r $g $b; see e2e-manual-list.png)"

wmctrl -c Brellvane
wait_for_exit "$app" 5 || fail "the program did not end within 5 s of the close request"
echo "manual_list: ok"

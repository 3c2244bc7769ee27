#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program driven with the keyboard alone: Tab to Settings, open the
# language chooser, and step back with Escape one overlay at a time; then
# pick the category with the arrows, tick two entries with Space and the
# arrows, and delete them through the dialog with Tab and Return. Checked on
# disk (those two are gone, nothing else) and in screenshots of the focus
# ring: build/e2e-keyboard-*.png.
# The accessibility bus tells when the scan has ended.
[ -n "${JOURNEY_ON_BUS:-}" ] || JOURNEY_ON_BUS=1 exec dbus-run-session -- bash "$0" "$@"
binary=$(realpath "$1")
build_dir=$(realpath "$2")
repo=$(realpath "$(dirname "$0")/../..")
source "$(dirname "$0")/lib/session.sh"
source "$(dirname "$0")/lib/journey.sh"

shot() { import -window "$win" "$build_dir/e2e-keyboard-$1.png" || fail "screenshot $1 failed"; }
keys() { keys_and_wait "$win" "$@"; }

# The mean brightness (0-255) of the 5x5 pixels around X Y of a PNG.
brightness() {
  convert "$1" -crop "5x5+$(($2 - 2))+$(($3 - 2))" -colorspace Gray -format "%[fx:int(255*mean+0.5)]" info:
}
# How many pixels of the box X0 Y0 W H of a PNG have the colour of the focus
# ring's dark line, darker than any text.
ring_pixels() {
  convert "$1" -crop "$4x$5+$2+$3" +repage -fuzz 3% -fill black +opaque "#111111" -fill white -opaque "#111111" \
    -format "%[fx:int(mean*w*h+0.5)]" info:
}

start_desktop
home=$(new_home)
registry="$home/.cargo/registry"
mkdir -p "$registry/cache" "$registry/index" "$registry/src"
head -c 400000 /dev/urandom >"$registry/cache/crates.bin"
head -c 90000 /dev/urandom >"$registry/index/index.bin"
head -c 20000 /dev/urandom >"$registry/src/src.bin"
find "$home" | sort >"$E2E_TMP/before"

JOURNEY_HOME=$home
start_app
app=$APP
win=$WIN
wait_until 10 reads $'^push button\tRescan' || fail "the scan did not end"
wait_until 5 picture_holds_still "$win" || fail "the window did not settle after the scan"
shot start
bright=$(brightness "$build_dir/e2e-keyboard-start.png" 40 600)

# Rescan, Settings: Return opens it, on its first control.
keys Tab Tab Return
shot settings
dim=$(brightness "$build_dir/e2e-keyboard-settings.png" 40 600)
[ "$dim" -lt $((bright - 30)) ] || fail "Tab, Tab, Return did not open Settings ($bright -> $dim)"
# Light, Dark, Choose, Test, the command field, the language field.
keys Tab Tab Tab Tab Tab Tab Return
shot language
keys Escape
shot language-closed
[ "$(brightness "$build_dir/e2e-keyboard-language-closed.png" 40 600)" -lt $((bright - 30)) ] ||
  fail "Escape in the language chooser closed Settings too"
cmp -s "$build_dir/e2e-keyboard-language.png" "$build_dir/e2e-keyboard-language-closed.png" &&
  fail "Escape did not close the language chooser"
keys Escape
shot settings-closed
[ "$(brightness "$build_dir/e2e-keyboard-settings-closed.png" 40 600)" -gt $((dim + 30)) ] ||
  fail "the second Escape did not close Settings"

# The focus is back on Settings: About, the Overview tab, then down to the
# category and into it.
keys Tab Tab Down Return
shot category
# The sort control, Older than…, Safe ones, None, Open folder, the first
# entry; tick it, the next one too.
keys Tab Tab Tab Tab Tab Tab space Down space
shot ticked
# The third entry, the delete button; the dialog opens on Cancel.
keys Tab Tab Return
shot dialog
keys Tab
shot dialog-delete-focused
# The ring around the dialog's delete button, bottom right of the centred panel.
ring=$(ring_pixels "$build_dir/e2e-keyboard-dialog-delete-focused.png" 500 300 500 400)
base=$(ring_pixels "$build_dir/e2e-keyboard-dialog.png" 500 300 500 400)
[ "$ring" -gt $((base + 100)) ] || fail "no focus ring on the delete button ($base -> $ring ring pixels)"
keys Return
wait_until 10 test ! -e "$registry/index" || fail "the confirmed deletion did not happen"
wait_until 5 picture_holds_still "$win" || fail "the window did not settle after the deletion"
shot deleted

[ ! -e "$registry/cache" ] && [ ! -e "$registry/index" ] || fail "a ticked entry is still on disk"
find "$home" | sort >"$E2E_TMP/after"
gone=$(comm -23 "$E2E_TMP/before" "$E2E_TMP/after" | grep -v -e "^$registry/cache" -e "^$registry/index" || true)
[ -z "$gone" ] || fail "more went than the two ticked entries: $gone"
[ -e "$registry/src/src.bin" ] || fail "the entry that was not ticked is gone"

wmctrl -c Brellvane
wait_for_exit "$app" 5 || fail "the program did not end within 5 s of the close request"
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS: $(tail -n 20 "$E2E_TMP/app.log")"
echo "keyboard: ok"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# "What have I stopped using?" in the real program, under a real X server,
# window manager and session bus, driven with the mouse: two projects whose
# node_modules npm rewrote today, one last worked on 200 days ago, one today.
# Their cards read when each project was last worked on; "Older than…" with
# 90 days ticks the old one only; the sort control orders by age and the
# choice is kept in settings.json; the confirmed clean removes exactly the old
# project's node_modules. Then the same screens in Arabic and dark. Checked
# through the accessibility bus and on disk; screenshots in build/e2e/age-*.png.
#   journeys_age.sh BINARY BUILD_DIR
[ -n "${JOURNEY_ON_BUS:-}" ] || JOURNEY_ON_BUS=1 exec dbus-run-session -- bash "$0" "$@"
binary=$(realpath "$1")
build_dir=$(realpath "$2")
source "$(dirname "$0")/lib/session.sh"
source "$(dirname "$0")/lib/journey.sh"

start_desktop
JOURNEY_HOME=$(new_home)
code="$JOURNEY_HOME/code"
for project in old-shop new-shop; do
  mkdir -p "$code/$project/src"
  echo '{"name": "'"$project"'"}' >"$code/$project/package.json"
  echo 'export {}' >"$code/$project/src/index.js"
done
# The old shop's own files were last edited 200 days ago...
find "$code/old-shop" -exec touch -d '200 days ago' {} +
# ... but npm installed into both today.
for project in old-shop new-shop; do
  mkdir -p "$code/$project/node_modules/left-pad"
  echo '{}' >"$code/$project/node_modules/.package-lock.json"
  head -c 200000 /dev/urandom >"$code/$project/node_modules/left-pad/index.js"
done
settings="$JOURNEY_HOME/.config/Brellvane/settings.json"

start_app
wait_until 60 reads $'^push button\tRescan' || fail "the scan did not end"
click_target SelectCategory nodeModules scan
wait_until 3 reads $'^check box\told-shop/node_modules' || fail "the node_modules category did not open"
shot age-category
# 200 days read as 7 months; the folder itself changed just now.
card_of() { a11y | grep -F "$1/node_modules" | head -n 1; }
wait_until 3 shows "project last worked on 7 mo ago · last changed just now" ||
  fail "the old project's card does not say when it was last worked on: $(card_of old-shop)"
wait_until 3 shows "project last worked on just now · last changed just now" ||
  fail "the new project's card does not say it was worked on just now: $(card_of new-shop)"

# "Older than…" → 90 days: the old project's node_modules only.
click_target OlderThan "" scan select nodeModules
wait_until 3 reads $'^dialog' || fail "Older than… opened no choice"
shot age-older-than
click_target DialogButton "90 days" scan select nodeModules older nodeModules
wait_until 3 no_longer_reads ^dialog || fail "the choice did not close"
wait_until 3 ticked_are "old-shop/node_modules " || fail "90 days ticked: $(ticked)"
wait_until 3 reads $'^label\t1 item selected' || fail "the footer does not count the one entry"
shot age-ticked

# The sort control: by age the old project comes first, and the choice stays.
click_target SortEntries "" scan select nodeModules
wait_until 3 grep -q '"entry_order": "age"' "$settings" ||
  fail "the order by age was not stored: $(cat "$settings" 2>/dev/null)"
wait_until 3 reads $'^push button\tSort: age' || fail "the sort control does not read Sort: age"
first_card() { a11y | awk -F'\t' '$1 == "check box" { print $2; exit }'; }
[ "$(first_card)" = "old-shop/node_modules" ] || fail "by age the first card is $(first_card)"
shot age-sorted

# The clean takes exactly what was ticked.
state_args=(scan select nodeModules tick nodeModules "$code/old-shop/node_modules")
click_target Clean "" "${state_args[@]}"
wait_until 3 reads $'^dialog' || fail "no confirmation after the delete button"
read -r cx cy < <(targets "${state_args[@]}" confirm | awk '$1 == "DialogButton" && $2 == 1 { print $3, $4; exit }')
[ -n "$cx" ] || fail "no destructive button in the confirmation"
click "$cx" "$cy"
wait_until 10 test ! -e "$code/old-shop/node_modules" || fail "the old project's node_modules is still there"
[ -e "$code/new-shop/node_modules/left-pad/index.js" ] || fail "the new project's node_modules went too"
[ -e "$code/old-shop/src/index.js" ] && [ -e "$code/old-shop/package.json" ] || fail "the old project's own files went"
shot age-cleaned

close_app

# The same screens in Arabic and dark: mirrored, with the choice of order kept.
sed -i 's/"theme": "[a-z]*"/"theme": "dark"/' "$settings"
JOURNEY_LANGUAGE=ar
start_app
wait_until 60 reads $'^push button\tإعادة الفحص' || fail "the scan did not end in Arabic"
click_target SelectCategory nodeModules scan
wait_until 3 reads $'^check box\tnew-shop/node_modules' || fail "the node_modules category did not open in Arabic"
shot age-arabic-dark
click_target OlderThan "" scan sort select nodeModules
wait_until 3 reads $'^dialog' || fail "Older than… opened no choice in Arabic"
shot age-arabic-dark-older-than
keys Escape
wait_until 3 no_longer_reads ^dialog || fail "Escape did not close the choice"
close_app
echo "journeys_age: ok"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program's main journeys on a synthetic developer home, under a
# real X server, window manager and session bus, driven with the mouse:
#  1. first start: the sidebar fills as the scan goes on; the overview's
#     total, the groups and the biggest consumers agree with measure_tree;
#  2. clean: two NDKs ticked by hand and "Safe ones" in the JetBrains caches;
#     Cancel and Escape in the confirmation delete nothing, the confirmed
#     clean removes exactly those folders and the footer tells the freed size;
#  3. keep newest: among three NDKs and among the JetBrains caches the newest
#     versions carry the keep pill and "Safe ones" leaves them.
# What a user reads is checked through the accessibility bus; screenshots of
# every step are in build/e2e/clean-*.png.
#   journeys_clean.sh BINARY BUILD_DIR [MEASURE_TREE]
[ -n "${JOURNEY_ON_BUS:-}" ] || JOURNEY_ON_BUS=1 exec dbus-run-session -- bash "$0" "$@"
binary=$(realpath "$1")
build_dir=$(realpath "$2")
measure_tree=${3:-$build_dir/bench/measure_tree}
repo=$(realpath "$(dirname "$0")/../..")
source "$(dirname "$0")/lib/session.sh"
source "$(dirname "$0")/lib/journey.sh"
find_make_tree

start_desktop
JOURNEY_HOME=$(new_home)
/usr/bin/python3 "$MAKE_TREE" "$JOURNEY_HOME" --force --scale 0.05 >"$E2E_TMP/tree.log" 2>&1 ||
  fail "make_tree.py failed: $(tail -n 5 "$E2E_TMP/tree.log")"
# A third NDK, older than the two the tree has.
ndk="$JOURNEY_HOME/Android/Sdk/ndk"
mkdir -p "$ndk/23.1.7779620/toolchains"
head -c 300000 /dev/urandom >"$ndk/23.1.7779620/toolchains/clang"
echo "Pkg.Revision = 23.1.7779620" >"$ndk/23.1.7779620/source.properties"
# An older PyCharm cache beside the tree's newer one.
jetbrains="$JOURNEY_HOME/.cache/JetBrains"
mkdir -p "$jetbrains/PyCharm2023.2/caches"
head -c 200000 /dev/urandom >"$jetbrains/PyCharm2023.2/caches/content.dat"
# The home as listing() shows it, less what the program and the session
# write: its settings and the runtime directory.
home_listing() { listing "$JOURNEY_HOME" | grep -a -v -e ' \./\.config/Brellvane' -e ' \./\.run' -e '^d [0-9]* \.$'; }
# Written back first: until then the file system may still change how many
# blocks a fresh sparse file holds, which would read as a changed home.
sync
before=$(home_listing)

# What the window will list, from the same scan the program makes, with
# each category's and entry's size by measure_tree.
measure_home "$E2E_TMP/categories" "$E2E_TMP/entries"
[ -s "$E2E_TMP/categories" ] || fail "the scan of the home found nothing"
sum_of() { awk -F'\t' -v pat="$1" '$1 ~ pat { s += $2 } END { printf "%d\n", s }' "$E2E_TMP/categories"; }
size_of() { awk -F'\t' -v p="$1" '$2 == p { print $1 }' "$E2E_TMP/entries"; }
bytes() { targets bytes "$1"; }

# ---- 1. First start ------------------------------------------------------
start_app
shot clean-first
# The sidebar while the scan goes on: the number of categories listed never
# goes down, and the overview's subtitle turns into the total at the end.
counts=()
for i in $(seq 1 $((100 * E2E_SLACK))); do
  state=$(a11y) || continue
  counts+=("$(grep -c '^page tab' <<<"$state")")
  grep -q $'^push button\tRescan' <<<"$state" && break
  sleep 0.05
done
grep -q $'^push button\tRescan' <<<"$state" || fail "the scan did not end (see clean-first.png)"
previous=0
for n in "${counts[@]}"; do
  [ "$n" -ge "$previous" ] || fail "the sidebar lost categories during the scan: ${counts[*]}"
  previous=$n
done
total=$(bytes "$(sum_of .)")
overview_reads_total() { a11y | grep -q $'^page tab\tOverview\t'"$total"$'\t'; }
wait_until 3 overview_reads_total ||
  fail "the overview entry does not read the total $total: $(a11y | grep 'Overview')"
state=$(a11y)
shot clean-overview
grep -q $'^label\t'"$total"$'\t' <<<"$state" || fail "the hero card does not show the total $total"
grep -q $'^label\tUsage by area' <<<"$state" || fail "no donut card"
# Every category the sidebar lists shows its size as measure_tree finds it.
listed=0
for id in $(cut -f1 "$E2E_TMP/categories"); do
  name=$(targets scan | awk -v id="$id" '$1 == "SelectCategory" && $9 == id { print "found"; exit }')
  [ -n "$name" ] || continue
  expected=$(bytes "$(sum_of "^$id\$")")
  y=$(targets scan | awk -v id="$id" '$1 == "SelectCategory" && $9 == id { print $6; exit }')
  # The entry at that place in the window reads that size.
  row=$(awk -F'\t' -v y="$y" '$1 == "page tab" { split($4, e, " "); if (e[2] == y && e[4] == 46) print }' <<<"$state")
  [ -n "$row" ] || continue  # scrolled out of view or cut by the footer
  [ "$(cut -f3 <<<"$row")" = "$expected" ] || fail "category $id reads $(cut -f3 <<<"$row"), measure_tree says $expected"
  listed=$((listed + 1))
done
[ "$listed" -ge 5 ] || fail "only $listed sidebar categories could be compared"
# The biggest consumers, largest first, with their sizes. Only rows in view
# take clicks and are exposed, so the wheel brings the card into view first.
first_consumer=$(targets scan | awk '$1 == "TopConsumer" { print $9; exit }')
whole_consumers() { a11y | awk -F'\t' '$1 == "list item" && $4 ~ / 758 48$/'; }
three_consumers() { [ "$(whole_consumers | wc -l)" -ge 3 ]; }
# One notch at a time, each answered before the next, until the card is in view.
scroll_to_consumers() {
  three_consumers && return 0
  xdotool mousemove --window "$WIN" 700 400 click 5
  return 1
}
wait_until 5 scroll_to_consumers || fail "fewer than three biggest consumers: $(whole_consumers)"
consumers=$(whole_consumers)
grep -q "$(bytes "$(sum_of "^$first_consumer\$")")" <<<"$(head -n 1 <<<"$consumers")" ||
  fail "the biggest consumer $first_consumer does not read its measured size: $(head -n 1 <<<"$consumers")"
echo "journey 1 (first start): ok"

# ---- 3. Keep newest, and 2. clean ---------------------------------------
# The NDKs: the newest version carries the keep pill, though an older one was
# changed last; they need care, so "Safe ones" ticks none of them. Two are
# ticked by hand instead.
click_target SelectCategory androidNdk scan
wait_until 3 reads $'^check box\t25.1.8937393' || fail "the NDK category did not open"
state=$(a11y)
shot clean-ndk
grep -q "newest — keep" <<<"$(grep -F "/25.1.8937393," <<<"$state")" ||
  fail "the newest NDK carries no keep pill: $(grep -F 25.1 <<<"$state")"
grep -F -e "/21.4.7075529," -e "/23.1.7779620," <<<"$state" | grep -q "keep" && fail "an older NDK carries the keep pill"
# No NDK is Safe: "Safe ones" would tick nothing, so it is unavailable.
a11y | awk -F'\t' '$1 == "push button" && $2 == "Safe ones" { print $6 }' | grep -q '^unavailable$' ||
  fail "\"Safe ones\" is offered where nothing is Safe: $(a11y | grep 'Safe ones')"
click_target ToggleItem "$ndk/21.4.7075529" scan select androidNdk
wait_until 3 ticked_are "21.4.7075529 " || fail "\"Safe ones\" ticked NDKs that need care: $(ticked)"
click_target ToggleItem "$ndk/23.1.7779620" scan select androidNdk tick androidNdk "$ndk/21.4.7075529"
wait_until 3 ticked_are "21.4.7075529 23.1.7779620 " ||
  fail "the two clicked NDKs are not ticked: $(ticked)"
shot clean-ndk-ticked

# JetBrains caches: each IDE's newest cache is kept, "Safe ones" ticks the older PyCharm only.
ndk_state=(tick androidNdk "$ndk/21.4.7075529" tick androidNdk "$ndk/23.1.7779620")
click_target SelectCategory jetbrainsCaches scan "${ndk_state[@]}"
wait_until 3 reads $'^check box\tPyCharm2023.2' || fail "the JetBrains caches did not open"
state=$(a11y)
for kept in PyCharm2024.1 IntelliJIdea2023.3; do
  grep -q "newest — keep" <<<"$(grep -F "/$kept," <<<"$state")" || fail "$kept carries no keep pill"
done
click_target SelectAllSafe "" scan "${ndk_state[@]}" select jetbrainsCaches
wait_until 3 ticked_are "PyCharm2023.2 " ||
  fail "\"Safe ones\" ticked [$(ticked)] instead of the older PyCharm cache"
shot clean-safe-ones
echo "journey 3 (keep newest): ok"

# The footer's delete button; Cancel and Escape in the confirmation delete nothing.
chosen=("$jetbrains/PyCharm2023.2" "$ndk/21.4.7075529" "$ndk/23.1.7779620")
freed=0
for path in "${chosen[@]}"; do
  size=$(size_of "$path")
  [ -n "$size" ] || fail "no measured size for $path"
  freed=$((freed + size))
done
state_args=(scan "${ndk_state[@]}" safe jetbrainsCaches select jetbrainsCaches)
state=$(a11y)
grep -q $'^label\t3 items selected' <<<"$state" || fail "the footer does not count three entries: $(grep selected <<<"$state")"
grep -q $'^label\t'"$(bytes $freed)"$'\t' <<<"$state" || fail "the footer does not show the selected $(bytes $freed)"
click_target Clean "" "${state_args[@]}"
wait_until 3 reads $'^dialog' || fail "no confirmation after the delete button"
shot clean-dialog
click_target DialogButton Cancel "${state_args[@]}" confirm
wait_until 3 no_longer_reads ^dialog ||
  fail "Cancel did not close the confirmation"
[ "$(home_listing)" = "$before" ] || fail "Cancel in the confirmation changed the home"
click_target Clean "" "${state_args[@]}"
wait_until 3 reads $'^dialog' || fail "no confirmation after the delete button, the second time"
keys Escape
wait_until 3 no_longer_reads ^dialog ||
  fail "Escape did not close the confirmation"
shot clean-escaped
[ "$(home_listing)" = "$before" ] || fail "Escape in the confirmation changed the home"

# Confirmed: exactly the three folders are gone, nothing else changed.
click_target Clean "" "${state_args[@]}"
wait_until 3 reads $'^dialog' || fail "no confirmation after the delete button, the third time"
read -r cx cy < <(targets "${state_args[@]}" confirm | awk '$1 == "DialogButton" && $2 == 1 { print $3, $4; exit }')
[ -n "$cx" ] || fail "no destructive button in the confirmation"
click "$cx" "$cy"
freed_text="$(bytes $freed) freed"
wait_until 10 reads $'^label\t'"$freed_text" || fail "the footer does not report \"$freed_text\": $(a11y | grep -i freed)"
shot clean-done
# (Directory sizes change with their contents: compare those by name only.)
strip_dir_sizes() { LC_ALL=C sed -E 's/^d [0-9]+ /d /'; }
expected=$(grep -a -v -F -e "./.cache/JetBrains/PyCharm2023.2" \
  -e "./Android/Sdk/ndk/21.4.7075529" -e "./Android/Sdk/ndk/23.1.7779620" <<<"$before" | strip_dir_sizes)
got=$(home_listing | strip_dir_sizes)
diff <(echo "$expected") <(echo "$got") >"$E2E_TMP/diff" || fail "the clean changed more or less than the three folders: $(head -n 20 "$E2E_TMP/diff")"
for path in "${chosen[@]}"; do [ ! -e "$path" ] || fail "$path is still there"; done
echo "journey 2 (clean): ok"

close_app
echo "journeys_clean: ok"

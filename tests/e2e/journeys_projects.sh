#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The page of projects in the real program, on a home of three projects:
# "app" with a node_modules npm made and an "out" nothing shows a tool made,
# "wip", a repository with uncommitted work, and "game". The page lists each
# project; ticking "app" ticks its node_modules alone, and ticking "wip"
# ticks nothing; deleting removes exactly that node_modules, checked on
# disk. Opening "app" shows its two leftovers with their own ticks.
# Screenshots are in build/e2e/projects-*.png.
#   journeys_projects.sh BINARY BUILD_DIR
[ -n "${JOURNEY_ON_BUS:-}" ] || JOURNEY_ON_BUS=1 exec dbus-run-session -- bash "$0" "$@"
binary=$(realpath "$1")
build_dir=$(realpath "$2")
source "$(dirname "$0")/lib/session.sh"
source "$(dirname "$0")/lib/journey.sh"

start_desktop
JOURNEY_HOME=$(new_home)
for project in app wip game; do
  mkdir -p "$JOURNEY_HOME/code/$project/node_modules/pkg"
  echo "{\"name\": \"$project\"}" >"$JOURNEY_HOME/code/$project/package.json"
  echo '{}' >"$JOURNEY_HOME/code/$project/node_modules/.package-lock.json"
  head -c 200000 /dev/urandom >"$JOURNEY_HOME/code/$project/node_modules/pkg/index.js"
done
mkdir -p "$JOURNEY_HOME/code/app/out"
head -c 50000 /dev/urandom >"$JOURNEY_HOME/code/app/out/photo.jpg"
wip="$JOURNEY_HOME/code/wip"
echo node_modules >"$wip/.gitignore"
git -C "$wip" init -q && git -C "$wip" add package.json .gitignore &&
  git -C "$wip" -c user.name=t -c user.email=t@example.org commit -qm start || fail "git failed"
echo "not committed" >"$wip/notes.txt"
app="$JOURNEY_HOME/code/app"
game="$JOURNEY_HOME/code/game"

start_app
wait_until 10 reads $'^push button\tRescan' || fail "the scan did not end"
click_target SelectProjects "" scan
wait_until 3 reads $'^check box\tapp' || fail "the page of projects did not open: $(a11y | grep 'check box')"
for project in wip game; do
  reads $'^check box\t'"$project" || fail "no row for $project: $(a11y | grep 'check box')"
done
shot projects-start

click_target ToggleProject "$wip" scan select projects
# The repository with uncommitted work ticks nothing; the next click shows
# both were handled, in order.
click_target ToggleProject "$app" scan select projects
wait_until 3 ticked_are "app " || fail "ticking app did not tick it alone: $(ticked)"
state=$(a11y)
grep -q $'^label\t1 item selected' <<<"$state" || fail "the footer does not count one entry: $(grep selected <<<"$state")"
shot projects-ticked

# The row opens to show its leftovers, each with its own tick: the
# node_modules ticked, the "out" nothing shows a tool made not.
click_target OpenProject "$app" scan select projects tick-project "$app"
leftover() { a11y | awk -F'\t' -v path="$1" '$1 == "check box" && index($3, path ", ") == 1 { print $5; found = 1 }
  END { exit !found }'; }
wait_until 3 leftover "$app/node_modules" || fail "the open row shows no node_modules: $(a11y | grep 'check box')"
[ "$(leftover "$app/node_modules")" = checked ] || fail "app/node_modules is not shown ticked"
leftover "$app/out" >/dev/null || fail "the open row shows no out: $(a11y | grep 'check box')"
[ -z "$(leftover "$app/out")" ] || fail "app/out is shown ticked"
a11y | awk -F'\t' '$1 == "check box" && $2 == "app" { print $7 }' | grep -qx expanded ||
  fail "the row of app is not expanded for a screen reader: $(a11y | grep $'^check box\tapp')"
shot projects-open

click_target Clean "" scan select projects tick-project "$app"
wait_until 3 reads $'^dialog' || fail "no confirmation after the delete button"
read -r cx cy < <(targets scan select projects tick-project "$app" confirm |
  awk '$1 == "DialogButton" && $2 == 1 { print $3, $4; exit }')
[ -n "$cx" ] || fail "no destructive button in the confirmation"
click "$cx" "$cy"
wait_until 10 [ ! -e "$app/node_modules" ] || fail "app/node_modules was not deleted"
wait_until 5 reads $'^label\t.* freed' || fail "the footer does not report what was freed"
shot projects-done
for kept in "$app/out/photo.jpg" "$app/package.json" "$wip/node_modules/pkg/index.js" "$wip/notes.txt" \
  "$game/node_modules/pkg/index.js"; do
  [ -e "$kept" ] || fail "$kept was deleted"
done
close_app
echo "projects: ok"

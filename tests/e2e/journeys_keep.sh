#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Keeping in the real program, on a home with three projects and a pip
# cache: one project's node_modules kept with the mouse (the card's control
# under the pointer), another with the key k on the focused card, the pip
# cache through its accessible action "keep". Each is checked in
# settings.json and in what a screen reader reads; "Safe ones" ticks no kept
# entry; a clean of the ticked third project leaves the kept ones on disk;
# Settings lists the kept folders and stops keeping one. Screenshots are in
# build/e2e/keep-*.png.
#   journeys_keep.sh BINARY BUILD_DIR
[ -n "${JOURNEY_ON_BUS:-}" ] || JOURNEY_ON_BUS=1 exec dbus-run-session -- bash "$0" "$@"
binary=$(realpath "$1")
build_dir=$(realpath "$2")
repo=$(realpath "$(dirname "$0")/../..")
source "$(dirname "$0")/lib/session.sh"
source "$(dirname "$0")/lib/journey.sh"

start_desktop
JOURNEY_HOME=$(new_home)
for project in shop game tool; do
  mkdir -p "$JOURNEY_HOME/code/$project/node_modules/pkg"
  echo "{\"name\": \"$project\"}" >"$JOURNEY_HOME/code/$project/package.json"
  head -c 200000 /dev/urandom >"$JOURNEY_HOME/code/$project/node_modules/pkg/index.js"
done
mkdir -p "$JOURNEY_HOME/.cache/pip/wheels"
head -c 300000 /dev/urandom >"$JOURNEY_HOME/.cache/pip/wheels/a.whl"
shop="$JOURNEY_HOME/code/shop/node_modules"
game="$JOURNEY_HOME/code/game/node_modules"
tool="$JOURNEY_HOME/code/tool/node_modules"
pip="$JOURNEY_HOME/.cache/pip"
settings="$JOURNEY_HOME/.config/Brellvane/settings.json"
is_kept() { grep -qF "    \"$1\"" "$settings" 2>/dev/null; }
# The screen reader's line of the card of entry $1.
card() { a11y | awk -F'\t' -v path="$1" '$1 == "check box" && index($3, path ",") == 1'; }
card_says_kept() { card "$1" | grep -q "kept by you"; }
# Checks that wait_until repeats: a $(...) in its arguments would be read once.
card_shown() { [ -n "$(card "$1")" ]; }
stop_buttons_are() { [ "$(a11y | grep -c $'^push button\tStop keeping')" = "$1" ]; }

start_app
wait_until 10 reads $'^push button\tRescan' || fail "the scan did not end"
click_target SelectCategory nodeModules scan
wait_until 3 card_shown "$shop" || fail "the node_modules category did not open: $(a11y | grep 'check box')"
shot keep-start

# ---- The mouse: the pointer on the card shows its keep control ----------
read -r x y < <(target_at ToggleItem "$shop" scan select nodeModules)
xdotool mousemove --window "$WIN" "$x" "$y"
wait_until 3 reads $'^push button\tKeep — never offer' || fail "no keep control under the pointer"
shot keep-hover
click_target KeepItem "$shop" scan select nodeModules hover nodeModules "$shop"
wait_until 3 is_kept "$shop" || fail "the click did not store $shop: $(cat "$settings" 2>/dev/null)"
wait_until 3 card_says_kept "$shop" || fail "the card does not read as kept: $(card "$shop")"
echo "keep with the mouse: ok"

# ---- The keyboard: k on the focused card ---------------------------------
# A click focuses the card (and ticks it); k keeps it, which unticks it.
click_target ToggleItem "$game" scan select nodeModules
wait_until 3 ticked_are "game/node_modules " || fail "the click did not tick the game card: $(ticked)"
keys k
wait_until 3 is_kept "$game" || fail "k did not store $game: $(cat "$settings")"
wait_until 3 card_says_kept "$game" || fail "the game card does not read as kept"
wait_until 3 ticked_are "" || fail "a kept entry stays ticked: $(ticked)"
echo "keep with the keyboard: ok"

# ---- An assistive technology: the card's action "keep" ------------------
click_target SelectCategory pipCache scan
wait_until 3 card_shown "$pip" || fail "the pip cache did not open"
/usr/bin/python3 - "$pip" "$JOURNEY_LIB" <<'EOF' || fail "the accessible action keep failed"
import sys
import pyatspi
sys.path.insert(0, sys.argv[2])
from a11y_check import APP_ID  # noqa: E402
for app in pyatspi.Registry.getDesktop(0):
    if app is None or app.name != APP_ID:
        continue
    canvas = pyatspi.findDescendant(app, lambda a: a.getRole() == pyatspi.ROLE_PANEL and a.name == "Brellvane",
                                    breadth_first=True)
    card = canvas and pyatspi.findDescendant(
        canvas, lambda a: a.getRole() == pyatspi.ROLE_CHECK_BOX and (a.description or "").startswith(sys.argv[1] + ","))
    if card:
        action = card.queryAction()
        names = [action.getName(k) for k in range(action.nActions)]
        if "keep" not in names:
            sys.exit(f"the card offers {names}")
        sys.exit(0 if action.doAction(names.index("keep")) else "the action was not taken")
sys.exit("no card for " + sys.argv[1])
EOF
wait_until 3 is_kept "$pip" || fail "the accessible action did not store $pip: $(cat "$settings")"
wait_until 3 card_says_kept "$pip" || fail "the pip card does not read as kept"
click_target SelectAllSafe "" scan select pipCache
shot keep-pip
echo "keep through the accessibility bus: ok"

# ---- The clean leaves what is kept ----------------------------------------
# Clicks are answered in order: once the tool's card is ticked, "Safe ones"
# in the pip cache has been answered too, and the footer counts only the tool.
click_target SelectCategory nodeModules scan
wait_until 3 card_shown "$tool" || fail "the node_modules category did not open again"
click_target ToggleItem "$tool" scan kept select nodeModules
wait_until 3 ticked_are "tool/node_modules " || fail "not only the tool is ticked: $(ticked)"
reads $'^label\t1 item selected' || fail "\"Safe ones\" ticked the kept pip cache: $(a11y | grep selected)"
shot keep-ticked
click_target Clean "" scan kept select nodeModules tick nodeModules "$tool"
wait_until 3 reads $'^dialog' || fail "no confirmation after the delete button"
read -r cx cy < <(targets scan kept select nodeModules tick nodeModules "$tool" confirm |
  awk '$1 == "DialogButton" && $2 == 1 { print $3, $4; exit }')
[ -n "$cx" ] || fail "no destructive button in the confirmation"
click "$cx" "$cy"
wait_until 10 [ ! -e "$tool" ] || fail "the clean did not delete $tool"
wait_until 10 reads $'^label\t.* freed' || fail "the footer reports no freed space"
for path in "$shop/pkg/index.js" "$game/pkg/index.js" "$pip/wheels/a.whl"; do
  [ -f "$path" ] || fail "$path is gone"
done
shot keep-cleaned
echo "clean: ok"

# ---- Settings: the kept folders, each with a button ---------------------
click_target AppMenu ""
wait_until 3 reads $'^dialog' || fail "Settings did not open"
wait_until 3 reads $'^label\tKept folders' || fail "Settings shows no kept folders"
[ "$(a11y | grep -c $'^push button\tStop keeping')" = 3 ] || fail "not one button per kept folder: $(a11y | grep Stop)"
shot keep-settings
click_target UnkeepFolder "$game" kept overlay settings
wait_until 3 bash -c '! grep -qF "$1" "$2"' _ "$game" "$settings" || fail "$game is still kept: $(cat "$settings")"
is_kept "$shop" && is_kept "$pip" || fail "the other kept paths went too: $(cat "$settings")"
wait_until 3 stop_buttons_are 2 || fail "the list did not lose its row"
keys Escape
wait_until 3 no_longer_reads $'^dialog' || fail "Escape did not close Settings"
wait_until 3 card_shown "$game" || fail "the node_modules category is not shown after Settings"
card_says_kept "$game" && fail "the game card still reads as kept"
echo "settings: ok"

close_app
echo "keep journey: ok"

# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers for the journeys through the real program; source after session.sh.
# Every journey script runs on one session bus of its own, shared by the
# program, the stand-in services and the accessibility bus; start it with
#   [ -n "${JOURNEY_ON_BUS:-}" ] || JOURNEY_ON_BUS=1 exec dbus-run-session -- bash "$0" "$@"
# before sourcing anything.
unset NO_AT_BRIDGE GTK_MODULES
JOURNEY_LIB=$(realpath "$(dirname "${BASH_SOURCE[0]}")")
STANDINS=$(realpath "$JOURNEY_LIB/../../standins")
E2E_OUT="$build_dir/e2e"
mkdir -p "$E2E_OUT"

# The first make_tree.py found beside the repository; exits 77 without one.
find_make_tree() {
  local candidate
  for candidate in "${MAKE_TREE:-}" "$repo/../shared/bench/make_tree.py" "$repo/../../shared/bench/make_tree.py"; do
    if [ -n "$candidate" ] && [ -f "$candidate" ]; then MAKE_TREE=$candidate; return 0; fi
  done
  skip_test "make_tree.py not found beside the repository; set MAKE_TREE"
}

# X, window manager, and the display made known to the bus, which starts the
# accessibility bus on demand.
start_desktop() {
  start_x
  dbus-update-activation-environment DISPLAY
}

# Runs command $@ with the environment of the home in $JOURNEY_HOME.
in_home() {
  env -u ANDROID_HOME -u ANDROID_SDK_ROOT -u XDG_CURRENT_DESKTOP HOME="$JOURNEY_HOME" \
    XDG_CONFIG_HOME="$JOURNEY_HOME/.config" XDG_CACHE_HOME="$JOURNEY_HOME/.cache" \
    XDG_DATA_HOME="$JOURNEY_HOME/.local/share" XDG_STATE_HOME="$JOURNEY_HOME/.local/state" \
    XDG_RUNTIME_DIR="$JOURNEY_HOME/.run" LANGUAGE="${JOURNEY_LANGUAGE:-en}" LANG=C.UTF-8 "$@"
}

# Starts the program on the home; sets APP (its pid) and WIN (its window).
start_app() {
  mkdir -p "$JOURNEY_HOME/.run"
  chmod 700 "$JOURNEY_HOME/.run"
  in_home "$binary" "$@" >>"$E2E_TMP/app.log" 2>&1 &
  APP=$!
  E2E_PIDS+=($APP)
  WIN=$(wait_for_window Brellvane 15) || fail "no window named Brellvane appeared: $(tail -n 5 "$E2E_TMP/app.log")"
  wait_until_placed "$WIN" || fail "the window manager did not place the window"
  xdotool windowactivate --sync "$WIN" >/dev/null 2>&1 || true
}

# Asks the window manager to close the window and expects status 0 within $1 s.
close_app() {
  wmctrl -c Brellvane
  wait_for_exit "$APP" "${1:-5}" || fail "the program did not end within ${1:-5} s of the close request"
  [ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS: $(tail -n 20 "$E2E_TMP/app.log")"
}

shot() { import -window "$WIN" "$E2E_OUT/$1.png" || fail "screenshot $1 failed"; }

# The hit targets of the window in the state the arguments describe (see
# tests/programs/e2e_targets.cpp), computed for the same home.
# JOURNEY_SIZE is the window's size, WxH, when it is not the default.
targets() { in_home "$build_dir/tests/e2e_targets" --lang "${JOURNEY_LANGUAGE:-en}" --size "${JOURNEY_SIZE:-1100x720}" "$@"; }

# Prints "X Y", the centre of the first target with action $1 and name $2
# (any name when $2 is empty) in the state described by the rest.
target_at() {
  local act=$1 name=$2 line
  shift 2
  line=$(targets "$@" | awk -v act="$act" -v name="$name" '
    { n = $0; for (i = 1; i <= 8; i++) sub(/^[^ ]* /, "", n) }
    $1 == act && (name == "" || n == name) { print $3, $4; exit }')
  [ -n "$line" ] || fail "no target $act $name in state: $*"
  echo "$line"
}

click() { xdotool mousemove --window "$WIN" "$1" "$2" click 1; }
# Clicks the target target_at finds.
click_target() {
  local x y
  read -r x y < <(target_at "$@")
  click "$x" "$y"
}
# Keys go to the focused window; GTK ignores events sent to a window directly.
keys() { xdotool windowactivate --sync "$WIN" key --delay 60 "$@"; }

# What a screen reader reads in the window now (lib/a11y_dump.py).
a11y() { /usr/bin/python3 "$JOURNEY_LIB/a11y_dump.py"; }


# Whether a screen reader finds a control or text whose name matches $1 (a
# grep pattern on "ROLE<TAB>NAME").
reads() { a11y | cut -f1,2 | grep -q -- "$1"; }
# Whether the string $1 is anywhere in what a screen reader finds.
shows() { a11y | grep -q -F -- "$1"; }
no_longer_reads() { ! reads "$1"; }
# Whether the entries ticked in the open category, by name in order, are $1.
ticked_are() { [ "$(ticked)" = "$1" ]; }
ticked() { a11y | awk -F'\t' '$1 == "check box" && $5 == "checked" { print $2 }' | sort | tr '\n' ' '; }

# A listing of every path under $1 with type, size and, for files, content hash.
listing() {
  (cd "$1" && find . -printf '%y %s %p\n' | LC_ALL=C sort)
}

# Sizes by measure_tree of what a scan of the home finds: writes
# "CATEGORY TAB BYTES" per category to $1 and the bytes of every entry,
# "BYTES TAB PATH" (paths without a newline only), to $2.
measure_home() {
  targets scan items | /usr/bin/python3 -c '
import collections, subprocess, sys
measure, by_category, by_path = sys.argv[1], open(sys.argv[2], "w"), open(sys.argv[3], "w")
sums = collections.OrderedDict()
for record in sys.stdin.buffer.read().split(b"\0"):
    if not record:
        continue
    category, path = record.split(b"\t", 1)
    out = subprocess.run([measure, path], check=True, capture_output=True).stdout
    size = int(out.split(b"\t", 1)[0])
    sums[category.decode()] = sums.get(category.decode(), 0) + size
    if b"\n" not in path:
        by_path.write(str(size) + "\t" + path.decode(errors="replace") + "\n")
for category, size in sums.items():
    by_category.write(f"{category}\t{size}\n")
' "$measure_tree" "$1" "$2"
}

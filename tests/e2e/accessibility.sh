#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program as a screen reader sees it, on a real session bus with
# the accessibility bus: every control has a name, a role, extents inside
# the window and is what lies at its own centre; a category is selected and
# an entry ticked through their actions; the delete action opens a dialog
# whose Cancel deletes nothing; redraws that change nothing signal nothing;
# in Arabic the names are Arabic; names that are not UTF-8 or hold controls
# are read while every list scrolls, escaped, without ending the program;
# the 1,000th entry of a long list is reached, ticked and scrolled to.
# The checks are in lib/a11y_check.py.
binary=$(realpath "$1")
build_dir=$(realpath "$2")
lib=$(realpath "$(dirname "$0")/lib")
source "$lib/session.sh"
unset NO_AT_BRIDGE GTK_MODULES
# What each screen exposes, for reading: build/e2e-accessibility-tree.txt.
export A11Y_DUMP="$build_dir/e2e-accessibility-tree.txt"
rm -f "$A11Y_DUMP"

# Runs the program with HOME $1 and language $2 on a session bus of its own,
# and the checker with the remaining arguments on the same bus.
run_checked() {
  local home=$1 language=$2
  shift 2
  dbus-run-session -- bash -c '
    home=$1 language=$2 binary=$3 log=$4
    shift 4
    # The accessibility bus is started by the session bus: it needs the display.
    dbus-update-activation-environment DISPLAY
    env -u ANDROID_HOME -u ANDROID_SDK_ROOT HOME="$home" XDG_CONFIG_HOME="$home/.config" \
      XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" LANGUAGE="$language" LANG=C.UTF-8 \
      "$binary" >"$log" 2>&1 &
    app=$!
    xdotool search --sync --name "^Brellvane\$" >/dev/null
    timeout $((50 * E2E_SLACK)) /usr/bin/python3 "$@"
    status=$?
    # Closed as a user closes it, with the client still holding its objects.
    wmctrl -c Brellvane
    for i in $(seq 1 $((100 * E2E_SLACK))); do kill -0 $app 2>/dev/null || break; sleep 0.1; done
    if kill -0 $app 2>/dev/null; then
      echo "FAIL: the program did not end within $((10 * E2E_SLACK)) s of the close request"
      kill $app
      status=1
    elif ! wait $app; then
      echo "FAIL: the program ended with an error: $(tail -n 5 "$log")"
      status=1
    fi
    exit $status' checker "$home" "$language" "$binary" "$E2E_TMP/app-$language.log" "$@"
}

start_x
home=$(new_home)
registry="$home/.cargo/registry"
mkdir -p "$registry/cache" "$registry/index" "$registry/src"
head -c 400000 /dev/urandom >"$registry/cache/crates.bin"
head -c 90000 /dev/urandom >"$registry/index/index.bin"
head -c 20000 /dev/urandom >"$registry/src/src.bin"

run_checked "$home" en "$lib/a11y_check.py" journey "$registry" || fail "the English checks failed"
run_checked "$(new_home -ar)" ar "$lib/a11y_check.py" arabic || fail "the Arabic checks failed"
hostile_home=$(new_home -hostile)
/usr/bin/python3 "$lib/a11y_check.py" make-hostile-home "$hostile_home"
run_checked "$hostile_home" en "$lib/a11y_check.py" hostile "$hostile_home" || fail "the checks of hostile names failed"
long_home=$(new_home -long)
/usr/bin/python3 "$lib/a11y_check.py" make-long-home "$long_home"
run_checked "$long_home" en "$lib/a11y_check.py" long "$long_home" || fail "the checks of a long list failed"
echo "accessibility: ok"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A clean that is refused: the program runs as an unprivileged user (nobody)
# on a home of its own, in which one folder inside a cache belongs to root.
# The confirmed clean removes what it may, the failed-items dialog says what
# is left, "Show the list" opens the list of entries to remove by hand, and
# the entry there reaches the stand-in file manager on the session bus with
# its own path. Needs root to set this up; skips otherwise. Screenshots:
# build/e2e/failure-*.png.
binary=$(realpath "$1")
build_dir=$(realpath "$2")
repo=$(realpath "$(dirname "$0")/../..")
if [ -z "${JOURNEY_INNER:-}" ]; then
  if [ "$(id -u)" != 0 ] || ! command -v setpriv >/dev/null; then
    echo "journeys_failure: needs root (and setpriv) to run the program as another user; skipped"
    exit 77
  fi
  source "$(dirname "$0")/lib/session.sh"
  start_x
  out=$(mktemp -d /tmp/brellvane-failure-XXXXXX)
  E2E_PIDS_DIR=$out
  trap 'e2e_cleanup; rm -rf "$out"' EXIT
  home="$out/home"
  cache="$home/.cache/pip"
  mkdir -p "$cache/http/0/1" "$cache/wheels/ab" "$out/shots" "$home/.npm/_cacache/content-v2/sha512"
  head -c 300000 /dev/urandom >"$cache/http/0/1/response"
  head -c 200000 /dev/urandom >"$cache/wheels/ab/numpy.whl"
  head -c 100000 /dev/urandom >"$home/.npm/_cacache/content-v2/sha512/blob"
  chown -R 65534:65534 "$home" "$out/shots"
  chmod 755 "$out"
  # What the user may not delete: a folder of root's inside their pip cache.
  mkdir -p "$cache/wheels/root-owned"
  echo locked >"$cache/wheels/root-owned/file"
  status=0
  env -u XDG_RUNTIME_DIR -u DBUS_SESSION_BUS_ADDRESS HOME="$home" JOURNEY_INNER=1 JOURNEY_HOME="$home" JOURNEY_SHOTS="$out/shots" \
    setpriv --reuid=65534 --regid=65534 --clear-groups \
    dbus-run-session -- bash "$0" "$binary" "$build_dir" || status=$?
  mkdir -p "$build_dir/e2e"
  cp "$out/shots/"*.png "$build_dir/e2e/" 2>/dev/null || true
  [ -e "$cache/wheels/root-owned/file" ] || fail "the folder of root's is gone"
  [ ! -e "$home/.npm/_cacache" ] || [ "$status" != 0 ] || fail "the npm cache the user owns was not deleted"
  exit "$status"
fi

# ---- As nobody, on a session bus of its own --------------------------------
E2E_TMP=$(mktemp -d /tmp/brellvane-failure-inner-XXXXXX)
E2E_PIDS=()
trap 'for p in "${E2E_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$E2E_TMP"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$(dirname "$0")/lib/session.sh"
trap 'for p in "${E2E_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$E2E_TMP"' EXIT
source "$(dirname "$0")/lib/journey.sh"
E2E_OUT=$JOURNEY_SHOTS
dbus-update-activation-environment DISPLAY
cache="$JOURNEY_HOME/.cache/pip"

/usr/bin/python3 "$STANDINS/file_manager.py" --log "$E2E_TMP/fm.log" >"$E2E_TMP/fm.out" 2>&1 &
E2E_PIDS+=($!)
wait_until 5 grep -q ready "$E2E_TMP/fm.out" || fail "the stand-in file manager did not start"

start_app
wait_until 15 reads $'^push button\tRescan' || fail "the scan did not end"
shot failure-scanned
# The pip cache (one entry: the cache itself) and the npm cache, ticked and deleted.
click_target SelectCategory pipCache scan
wait_until 3 reads $'^check box' || fail "the pip cache did not open"
mapfile -t pip_entries < <(targets scan select pipCache | awk '$1 == "ToggleItem" { n = $0; for (i = 1; i <= 8; i++) sub(/^[^ ]* /, "", n); print n }')
[ "${#pip_entries[@]}" -ge 1 ] || fail "no entries in the pip cache"
state=(scan)
for path in "${pip_entries[@]}"; do
  click_target ToggleItem "$path" "${state[@]}" select pipCache
  state+=(tick pipCache "$path")
done
click_target SelectCategory npmCache "${state[@]}"
wait_until 3 reads $'^check box' || fail "the npm cache did not open"
click_target ToggleItem "$JOURNEY_HOME/.npm/_cacache" "${state[@]}" select npmCache
state+=(tick npmCache "$JOURNEY_HOME/.npm/_cacache" select npmCache)
click_target Clean "" "${state[@]}"
wait_until 3 reads $'^dialog' || fail "no confirmation"
read -r cx cy < <(targets "${state[@]}" confirm | awk '$1 == "DialogButton" && $2 == 1 { print $3, $4; exit }')
click "$cx" "$cy"

# The failed-items dialog, an alert a screen reader speaks at once.
wait_until 10 reads $'^alert\tCould not delete everything' || fail "no failed-items dialog: $(a11y | head -n 40)"
shot failure-dialog
# It says what was freed and what stayed, then counts the one failed entry.
a11y | grep $'^alert' | cut -f3 | grep -q ' freed, .* could not be deleted 1 item could not be deleted here\.' ||
  fail "the dialog does not count one failed entry: $(a11y | grep $'^alert')"
[ ! -e "$JOURNEY_HOME/.npm/_cacache" ] || fail "the npm cache, which the user owns, is still there"
list=$(a11y | awk -F'\t' '$1 == "push button" && $2 == "Show the list" { print $4; exit }')
[ -n "$list" ] || fail "no \"Show the list\" button"
read -r x y w h <<<"$list"
click $((x + w / 2)) $((y + h / 2))

# The manual list: the refused entry, with what stopped it.
wait_until 3 no_longer_reads $'^alert' || fail "\"Show the list\" did not close the dialog"
shot failure-manual
wait_until 3 shows "$cache" || fail "the refused entry is not in the manual list: $(a11y | head -n 40)"
# Root's folder stopped it: the card names that folder and its owner, and
# offers an administrator's command instead of the file manager, which runs
# as the same user and could do no better.
a11y | grep -q -F "Stopped at ~/.cache/pip/wheels/root-owned" || fail "the card does not say where it stopped: $(a11y | grep -F "$cache")"
a11y | grep -q -F "No permission: it belongs to root" || fail "the card does not name the owner: $(a11y | grep -F "$cache")"
! a11y | grep -q $'^push button\tShow in file manager' || fail "the file manager is offered for another user's files"
button=$(a11y | awk -F'\t' '$1 == "push button" && $2 ~ /^Copy command/ { print $4; exit }')
[ -n "$button" ] || fail "no \"Copy command\" in the manual list: $(a11y | grep -F "$cache")"
read -r x y w h <<<"$button"
click $((x + w / 2)) $((y + h / 2))
command="sudo rm -r -- '$cache'"
# The footer's line is shortened to its room.
wait_until 5 reads $'^label\tCopied: sudo rm -r -- \'' || fail "the footer does not say what was copied: $(a11y | grep -i copied)"
clipboard() {
  /usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "3.0"); from gi.repository import Gtk, Gdk; print(Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).wait_for_text() or "")'
}
[ "$(clipboard)" = "$command" ] || fail "the clipboard holds \"$(clipboard)\", not \"$command\""
[ ! -s "$E2E_TMP/fm.log" ] || fail "the file manager was asked: $(cat "$E2E_TMP/fm.log")"
shot failure-copied
close_app
echo "journeys_failure: ok"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The crash path of the real program under a real X server: it is sent
# SIGSEGV and must die by that signal, leave a report with its lines in
# order, and start the dialog and the mail through the zenity and xdg-open
# found on PATH — here stand-ins that record their arguments. Runs:
#   English, the user sends: a report path holding a quote, $(...) and
#     backquotes reaches the mail link unchanged and runs nothing;
#   German (LANGUAGE=de beside an English LANG) inside a Snap, the user
#     cancels: no description, no mail;
#   without XDG_RUNTIME_DIR the report goes to /tmp, a private /tmp of a
#     mount namespace of its own; a link planted there is not followed.
binary=$(realpath "$1")
build_dir=$(realpath "$2")
source "$(dirname "$0")/lib/session.sh"
standins=$(realpath "$(dirname "$0")/../standins")
ulimit -c 0

start_x
home=$(new_home)
bin="$E2E_TMP/bin"
mkdir -p "$bin"
ln -s "$standins/zenity" "$bin/zenity"
ln -s "$standins/record_argv" "$bin/xdg-open"

dbus-daemon --session --nofork --print-address=3 3>"$E2E_TMP/bus" >/dev/null 2>&1 &
E2E_PIDS+=($!)
wait_until 5 test -s "$E2E_TMP/bus" || fail "the session bus did not start"
bus=$(head -n 1 "$E2E_TMP/bus")

# The reference encoding of a mail link: everything but [A-Za-z0-9./_~-] as %XX.
url_encode() {
  local LC_ALL=C s=$1 out="" c i
  for ((i = 0; i < ${#s}; i++)); do
    c=${s:i:1}
    case $c in
      [a-zA-Z0-9./_~-]) out+=$c ;;
      *) printf -v c '%%%02X' "'$c"; out+=$c ;;
    esac
  done
  printf '%s' "$out"
}

# Whether no crash dialog (the shell the handler starts, which names the
# report in its script) runs any more: a mail it would send has been sent.
dialog_ended() { ! pgrep -f -- "Brellvane_crash.txt" >/dev/null; }

# The recorded calls of program $2 in log directory $1, one file name a line.
calls_of() {
  local file
  for file in "$1"/*.argv; do
    [ -e "$file" ] && [ "$(head -z -n 1 "$file" | tr -d '\0')" = "$2" ] && echo "$file"
  done
  return 0
}

# The arguments of the one recorded call of program $2 in $1, one a line.
recorded_call() {
  local found
  mapfile -t found < <(calls_of "$1" "$2")
  [ ${#found[@]} = 1 ] || fail "$2 was called ${#found[@]} times"
  tail -z -n +2 "${found[0]}" | tr '\0' '\n'
}

# Waits up to $2 seconds for a recorded call of program $3 in directory $1.
wait_for_call() {
  local i
  for i in $(seq 1 $(($2 * 10 * E2E_SLACK))); do
    [ -n "$(calls_of "$1" "$3")" ] && return 0
    sleep 0.1
  done
  return 1
}

# Starts the program with the environment given as NAME=VALUE arguments (and
# $launch before it, for the private /tmp), waits for its window, sends it
# SIGSEGV and checks that it died by that signal. Sets LOGS and KILLED_AT.
crash_run() {
  local name=$1; shift
  LOGS="$E2E_TMP/$name-calls"
  mkdir -p "$LOGS"
  ${launch:-} env -u XDG_RUNTIME_DIR -u LANGUAGE -u LC_ALL -u SNAP_VERSION -u SNAP_REVISION \
    -u XDG_CURRENT_DESKTOP -u XDG_SESSION_TYPE \
    HOME="$home" PATH="$bin:$PATH" LANG=C.UTF-8 DBUS_SESSION_BUS_ADDRESS="$bus" \
    BRELLVANE_ARGV_LOG_DIR="$LOGS" "$@" "$binary" >"$E2E_TMP/$name.log" 2>&1 &
  local app=$!
  E2E_PIDS+=($app)
  wait_for_window Brellvane 15 >/dev/null || fail "$name: no window ($(tail -n 5 "$E2E_TMP/$name.log"))"
  KILLED_AT=$(date +%s)
  kill -SEGV "$app"
  wait_for_exit "$app" 10 || fail "$name: still running 10 s after SIGSEGV"
  [ "$EXIT_STATUS" = $((128 + 11)) ] || fail "$name: exit status $EXIT_STATUS, not death by SIGSEGV"
}

# Checks the report's lines in order. $1 report, $2 desktop line, $3 the
# Snap revision line or "", $4 the Snap line. Sets REPORT_TIME and REST
# (the lines after the end line).
check_report() {
  local report=$1 desktop=$2 revision=$3 snap=$4 lines i=0 want
  [ -f "$report" ] && [ ! -L "$report" ] || fail "no report at $report"
  mapfile -t lines <"$report"
  local expected=("=== Brellvane Crash Report ===" "Version: 1.1.0 (Build 1014)")
  [ -n "$revision" ] && expected+=("$revision")
  expected+=("Signal: SIGSEGV (Segmentation fault) (11)")
  for want in "${expected[@]}"; do
    [ "${lines[i]}" = "$want" ] || fail "$report line $((i + 1)): '${lines[i]}', expected '$want'"
    i=$((i + 1))
  done
  [[ ${lines[i]} =~ ^Time:\ ([0-9]{4}-[0-9]{2}-[0-9]{2}\ [0-9]{2}:[0-9]{2}:[0-9]{2})$ ]] ||
    fail "$report line $((i + 1)): '${lines[i]}' is no time line"
  REPORT_TIME=${BASH_REMATCH[1]}
  local when
  when=$(date -d "$REPORT_TIME" +%s)
  [ $((when - KILLED_AT)) -ge -1 ] && [ $((when - KILLED_AT)) -le 5 ] ||
    fail "report time $REPORT_TIME is not the local time of the crash ($(date -d "@$KILLED_AT" '+%F %T'))"
  i=$((i + 1))
  for want in "System: $(uname -s) $(uname -r) $(uname -m)" "$desktop" "$snap" "" "Backtrace:"; do
    [ "${lines[i]}" = "$want" ] || fail "$report line $((i + 1)): '${lines[i]}', expected '$want'"
    i=$((i + 1))
  done
  local frames=0
  while [ $i -lt ${#lines[@]} ] && [ -n "${lines[i]}" ]; do
    [[ ${lines[i]} == *"$(basename "$binary")("* ]] && frames=$((frames + 1))
    i=$((i + 1))
  done
  [ $frames -gt 0 ] || fail "$report: the backtrace names no frame of the program"
  [ "${lines[i]}" = "" ] && [ "${lines[i + 1]}" = "=== End Report ===" ] || fail "$report: no end line after the backtrace"
  REST=("${lines[@]:i+2}")
}

# 1. English; the user describes the crash and sends it.
runtime="$E2E_TMP/run/it's \$(touch $E2E_TMP/ran) \`touch $E2E_TMP/ran\` & x"
mkdir -p "$runtime"
chmod 700 "$runtime"
description="It crashed when I pressed F5; it's \$(touch $E2E_TMP/ran) fine"
crash_run english XDG_RUNTIME_DIR="$runtime" XDG_CURRENT_DESKTOP=Test:GNOME XDG_SESSION_TYPE=x11 \
  BRELLVANE_ZENITY_STATUS=0 BRELLVANE_ZENITY_TEXT="$description"
wait_for_call "$LOGS" 10 xdg-open || fail "english: no mail was opened"
report="$runtime/Brellvane_crash.txt"
check_report "$report" "Desktop: Test:GNOME (x11)" "" "Snap: no"
[ "${#REST[@]}" = 3 ] && [ "${REST[0]}" = "" ] && [ "${REST[1]}" = "User description:" ] &&
  [ "${REST[2]}" = "$description" ] || fail "english: description not appended: $(printf '[%s]' "${REST[@]}")"
want="--text-info
--editable
--title
Brellvane - Can you describe when the error occurred?
--width=500
--height=250
--ok-label
Send crash report
--cancel-label
Don't send"
got=$(recorded_call "$LOGS" zenity)
[ "$got" = "$want" ] || fail "english: zenity called with:
$got"
subject="Brellvane Crash: SIGSEGV (Segmentation fault) - $REPORT_TIME"
email=$(sed -n 's/.*CONTACT_EMAIL = "\(.*\)";/\1/p' "$build_dir/generated/build_info.h")
[ -n "$email" ] || fail "no contact address in $build_dir/generated/build_info.h"
want="mailto:$email?subject=$(url_encode "$subject")&body=$(url_encode "Please attach this file: ")$(url_encode "$report")"
got=$(recorded_call "$LOGS" xdg-open)
[ "$got" = "$want" ] || fail "english: xdg-open called with:
$got
expected:
$want"
[ ! -e "$E2E_TMP/ran" ] || fail "a quote or \$(...) in the report path or description ran a command"

# 2. German inside a Snap; the user cancels.
runtime="$E2E_TMP/run-de"
mkdir -p "$runtime"
crash_run german XDG_RUNTIME_DIR="$runtime" LANG=en_US.UTF-8 LANGUAGE=de SNAP_REVISION=77 SNAP_VERSION=2.5 \
  BRELLVANE_ZENITY_STATUS=1
wait_for_call "$LOGS" 10 zenity || fail "german: no dialog"
wait_until 5 dialog_ended || fail "german: the dialog did not end after the cancel"
check_report "$runtime/Brellvane_crash.txt" "Desktop: unknown (unknown)" "Snap revision: 77" "Snap: yes (v2.5)"
[ "${#REST[@]}" = 0 ] || fail "german: cancelling added: $(printf '[%s]' "${REST[@]}")"
got=$(recorded_call "$LOGS" zenity)
want="--text-info
--editable
--title
Brellvane - Können Sie beschreiben, wann der Fehler aufgetreten ist?
--width=500
--height=250
--ok-label
Absturzbericht senden
--cancel-label
Nicht senden"
[ "$got" = "$want" ] || fail "german: zenity called with:
$got"
[ -z "$(calls_of "$LOGS" xdg-open)" ] || fail "german: a mail was opened after cancelling"

# 3. No XDG_RUNTIME_DIR: /tmp, made private by a mount namespace whose /tmp
# is $E2E_TMP/tmp (with $E2E_TMP bound back in, for the home and the logs).
private_tmp="$E2E_TMP/tmp"
mkdir -p "$private_tmp"
if [ "$(id -u)" = 0 ]; then unshare_args=(--mount); else unshare_args=(--map-root-user --mount); fi
if ! unshare "${unshare_args[@]}" --propagation private true 2>/dev/null; then
  echo "SKIP: the /tmp runs need a mount namespace, which this system refuses"
  echo "crash: ok"
  exit 0
fi
# What the runs need from the real /tmp is bound back in: this test's own
# folder, and the program and its stand-ins when the checkout lies there.
# Outer folders are bound before the folders inside them.
mapfile -t kept_in_tmp < <(for path in "$E2E_TMP" "$build_dir" "$standins" "$(dirname "$binary")"; do
  case $path in /tmp/*) echo "${path#/tmp/}" ;; esac
done | awk '{ print length, $0 }' | sort -n | cut -d' ' -f2- | uniq)
mkdir -p "$E2E_TMP/host-tmp"
cat >"$E2E_TMP/in-private-tmp" <<EOF
#!/bin/bash
# Runs "\$@" with $private_tmp as /tmp, after running \$PLANT there.
set -e
mount --bind /tmp "$E2E_TMP/host-tmp"
cd "$E2E_TMP/host-tmp"
mount --bind "$private_tmp" /tmp
for kept in ${kept_in_tmp[*]@Q}; do
  mkdir -p "/tmp/\$kept"
  mount --no-canonicalize --bind "./\$kept" "/tmp/\$kept"
done
cd /
eval "\${PLANT:-}"
exec "\$@"
EOF
chmod +x "$E2E_TMP/in-private-tmp"
launch="unshare ${unshare_args[*]} --propagation private $E2E_TMP/in-private-tmp"

crash_run tmp BRELLVANE_ZENITY_STATUS=1
wait_for_call "$LOGS" 10 zenity || fail "tmp: no dialog"
check_report "$private_tmp/Brellvane_crash.txt" "Desktop: unknown (unknown)" "" "Snap: no"

rm -f "$private_tmp/Brellvane_crash.txt"
echo "not a crash report" >"$E2E_TMP/target"
PLANT="ln -s $E2E_TMP/target /tmp/Brellvane_crash.txt" crash_run planted-link BRELLVANE_ZENITY_STATUS=1
[ -L "$private_tmp/Brellvane_crash.txt" ] || fail "planted-link: the link was replaced"
[ "$(cat "$E2E_TMP/target")" = "not a crash report" ] || fail "planted-link: the link's target was written"
# Any dialog would have been started before the program died.
wait_until 5 dialog_ended || fail "planted-link: a dialog is still running"
[ -z "$(ls "$LOGS")" ] || fail "planted-link: a dialog was shown without a report"

echo "crash: ok"

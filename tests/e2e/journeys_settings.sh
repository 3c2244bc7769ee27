#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Settings on the real program, with the stand-in settings portal on the
# session bus answering dark: Light and Dark apply at once, Automatic follows
# the portal (dark), the portal's SettingChanged to light switches the open
# window live; Arabic puts the sidebar on the right, then German. Checked in
# screenshots (build/e2e/settings-*.png), in settings.json and through the
# accessibility bus; a projects folder typed into GTK's own folder chooser is
# stored and its node_modules listed, and "/", /usr or a link to "/" typed
# there is refused with the reason, the settings file left as it was.
[ -n "${JOURNEY_ON_BUS:-}" ] || JOURNEY_ON_BUS=1 exec dbus-run-session -- bash "$0" "$@"
binary=$(realpath "$1")
build_dir=$(realpath "$2")
repo=$(realpath "$(dirname "$0")/../..")
source "$(dirname "$0")/lib/session.sh"
source "$(dirname "$0")/lib/journey.sh"

start_desktop
JOURNEY_HOME=$(new_home)
mkdir -p "$JOURNEY_HOME/.cache/pip/wheels" "$JOURNEY_HOME/.npm/_cacache"
head -c 300000 /dev/urandom >"$JOURNEY_HOME/.cache/pip/wheels/a.whl"
head -c 100000 /dev/urandom >"$JOURNEY_HOME/.npm/_cacache/blob"
settings="$JOURNEY_HOME/.config/Brellvane/settings.json"

mkfifo "$E2E_TMP/portal.in"
/usr/bin/python3 "$STANDINS/settings_portal.py" --scheme 1 <"$E2E_TMP/portal.in" >"$E2E_TMP/portal.out" 2>&1 &
E2E_PIDS+=($!)
exec 7>"$E2E_TMP/portal.in"
wait_until 5 grep -q ready "$E2E_TMP/portal.out" || fail "the stand-in portal did not start"

# "r g b" of the toolbar's background in a new screenshot named $1.
toolbar() {
  shot "$1"
  convert "$E2E_OUT/$1.png" -format "%[fx:int(255*p{600,20}.r)] %[fx:int(255*p{600,20}.g)] %[fx:int(255*p{600,20}.b)]" info:
  echo
}
# (Under the open Settings the backdrop dims both: white to about 166, the
# dark bar to about 30.)
is_dark() { local r g b; read -r r g b <<<"$(toolbar "$1")"; [ "$r" -lt 60 ] && [ "$g" -lt 60 ] && [ "$b" -lt 60 ]; }
is_light() { local r g b; read -r r g b <<<"$(toolbar "$1")"; [ "$r" -gt 150 ] && [ "$g" -gt 150 ] && [ "$b" -gt 150 ]; }

# The user's own file manager, for later: it records how it was started.
mkdir -p "$E2E_TMP/bin" "$E2E_TMP/argv"
cp "$STANDINS/record_argv" "$E2E_TMP/bin/myfm"
export BRELLVANE_ARGV_LOG_DIR="$E2E_TMP/argv"

start_app
wait_until 10 reads $'^push button\tRescan' || fail "the scan did not end"
wait_until 3 is_light settings-start || fail "the first start is not in the light theme"
click_target AppMenu ""
wait_until 3 reads $'^dialog' || fail "Settings did not open"
click_target SettingsTheme dark overlay settings
wait_until 3 grep -q '"theme": "dark"' "$settings" || fail "Dark was not stored: $(cat "$settings" 2>/dev/null)"
wait_until 3 is_dark settings-dark || fail "Dark did not make the window dark"
click_target SettingsTheme light overlay settings
wait_until 3 is_light settings-light || fail "Light did not make the window light"
click_target SettingsTheme auto overlay settings
wait_until 3 grep -q '"theme": "auto"' "$settings" || fail "Automatic was not stored: $(cat "$settings")"
wait_until 3 is_dark settings-auto || fail "automatic does not follow the portal's dark"
echo "set 2" >&7
wait_until 5 is_light settings-portal-light || fail "the portal's change to light did not reach the open window"
echo "themes: ok"

# Arabic: the mirrored layout puts the sidebar on the right.
click_target OpenLanguage "" overlay settings
wait_until 3 reads $'\tالعربية' || fail "the language chooser did not open"
click_target SettingsLang ar overlay language
wait_until 3 grep -q '"language": "ar"' "$settings" || fail "Arabic was not stored: $(cat "$settings")"
keys Escape
wait_until 3 no_longer_reads $'^dialog' || fail "Escape did not close Settings"
shot settings-arabic
read -r x _ <<<"$(a11y | awk -F'\t' '$1 == "page tab" { print $4; exit }')"
[ -n "$x" ] && [ "$x" -gt 700 ] || fail "the sidebar is not on the right in Arabic (first entry at x=$x)"
echo "themes and Arabic checked"

# Then German, from the Arabic window.
JOURNEY_LANGUAGE=ar
click_target AppMenu ""
wait_until 3 reads $'^dialog' || fail "Settings did not open in Arabic"
click_target OpenLanguage "" overlay settings
wait_until 3 reads $'\tDeutsch' || fail "the language chooser did not open in Arabic"
click_target SettingsLang de overlay language
wait_until 3 grep -q '"language": "de"' "$settings" || fail "Deutsch was not stored: $(cat "$settings")"
keys Escape
wait_until 3 reads $'^push button\tEinstellungen' || fail "the window is not in German"
shot settings-german
read -r x _ <<<"$(a11y | awk -F'\t' '$1 == "page tab" { print $4; exit }')"
[ "$x" -lt 100 ] || fail "the sidebar did not come back to the left in German (x=$x)"

# A file manager command of the user's own, tried with "Test": it is started
# with the home in place of %s.
JOURNEY_LANGUAGE=de
click_target AppMenu ""
wait_until 3 reads $'^dialog' || fail "Settings did not open in German"
click_target EditFileManager "" overlay settings
xdotool type --delay 20 "$E2E_TMP/bin/myfm --select %s"
keys Return
wait_until 3 grep -q '"file_manager_command": "'"$E2E_TMP/bin/myfm --select %s"'"' "$settings" ||
  fail "the command was not stored: $(cat "$settings")"
click_target TestFileManager "" overlay settings
wait_until 5 bash -c 'ls "$1"/*.argv >/dev/null 2>&1' _ "$E2E_TMP/argv" || fail "\"Test\" did not start the command"
shot settings-command
got=$(tr '\0' ' ' <"$(ls "$E2E_TMP"/argv/*.argv | head -n 1)")
[ "$got" = "myfm --select $JOURNEY_HOME " ] || fail "the command was started as: $got"
echo "file manager command: ok"

# The projects folder through GTK's own folder chooser: the path typed into
# it is stored, and the project categories are scanned again in that folder.
projects="$E2E_TMP/work"
mkdir -p "$projects/shop/node_modules/left-pad"
echo '{"name": "shop"}' >"$projects/shop/package.json"
echo '{}' >"$projects/shop/node_modules/.package-lock.json"
head -c 200000 /dev/urandom >"$projects/shop/node_modules/left-pad/index.js"
# Neither the folder's name nor its contents have a single completion, so
# the chooser's inline completion, which comes at its own pace, adds nothing
# to the typed path.
mkdir -p "$projects/blog" "$projects-old"
no_longer_reads $'^page tab\tnode_modules' || fail "node_modules is listed before its folder is chosen"
click_target ChooseProjects "" overlay settings
# The chooser is the program's second visible window.
app_pid=$(xdotool getwindowpid "$WIN")
chooser_window() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
    [ "$w" != "$WIN" ] && [ -n "$(xdotool getwindowname "$w" 2>/dev/null)" ] && { echo "$w"; return; }
  done
}
chooser_open() { [ -n "$(chooser_window)" ]; }
chooser_closed() { [ -z "$(chooser_window)" ]; }
wait_until 5 chooser_open || fail "the folder chooser did not open"
chooser=$(chooser_window)
# It opens on its recent files, where a typed path is not taken: Alt+Home
# opens the home first. The pointer goes out of the way of the completion's
# list, where it would pick the row it rests on.
xdotool mousemove 0 0
xdotool windowactivate --sync "$chooser" key --delay 100 alt+Home ctrl+l
xdotool type --delay 20 "$projects"
import -window root "$E2E_OUT/settings-chooser.png"
xdotool key --delay 60 Return
stored() { grep -q '"projects_root": "'"$projects"'"' "$settings"; }
wait_until 5 stored ||
  fail "the chosen folder was not stored: $(cat "$settings")"
wait_until 6 chooser_closed || fail "the folder chooser stayed open"
keys Escape
wait_until 10 reads $'^push button\tNeu scannen' || fail "the scan after the new folder did not end"
wait_until 10 reads $'^page tab\tnode_modules' || fail "the new projects folder's node_modules is not listed"
shot settings-projects
echo "projects folder: ok"

# A system folder typed into the chooser, "/", /usr and a link to "/", is
# refused with the reason, and the settings file keeps the folder chosen
# before, unwritten. Each is typed with its closing slash: the chooser's
# inline completion adds one to a folder's name on its own time, and a
# Return that meets it opens the folder instead of choosing it.
ln -s / "$E2E_TMP/to-root"
settings_file() { sha256sum "$settings"; stat -c '%y %s' "$settings"; }
refused_with_the_reason() {
  a11y | cut -f1-3 | grep -q -- $'^dialog\tProjektordner\tDieser Ordner enthält Dateien des Systems oder anderer'
}
stored_before=$(settings_file)
for system_folder in / /usr/ "$E2E_TMP/to-root/"; do
  click_target AppMenu ""
  wait_until 3 reads $'^dialog' || fail "Settings did not open for $system_folder"
  click_target ChooseProjects "" overlay settings
  wait_until 5 chooser_open || fail "the folder chooser did not open for $system_folder"
  chooser=$(chooser_window)
  xdotool mousemove 0 0
  xdotool windowactivate --sync "$chooser" key --delay 100 alt+Home ctrl+l
  xdotool type --delay 20 "$system_folder"
  xdotool key --delay 60 Return
  if ! wait_until 6 chooser_closed; then
    import -window root "$E2E_OUT/settings-chooser-stuck.png"
    fail "the folder chooser stayed open with $system_folder"
  fi
  wait_until 3 refused_with_the_reason || fail "$system_folder was not refused with the reason: $(a11y)"
  shot "settings-projects-refused$(tr / - <<<"${system_folder#"$E2E_TMP"}" | sed 's/-$//')"
  [ "$(settings_file)" = "$stored_before" ] || fail "refusing $system_folder changed the settings: $(cat "$settings")"
  keys Escape
  wait_until 3 no_longer_reads $'^dialog' || fail "Escape did not close the refusal"
done
grep -q '"projects_root": "'"$projects"'"' "$settings" || fail "the folder chosen before is lost: $(cat "$settings")"
echo "system folders refused as the projects folder: ok"
close_app 5
echo "journeys_settings: ok"

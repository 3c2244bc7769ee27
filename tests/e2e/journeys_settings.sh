#!/usr/bin/env bash
# Settings on the real program, with the stand-in settings portal on the
# session bus answering dark: Light and Dark apply at once, Automatic follows
# the portal (dark), the portal's SettingChanged to light switches the open
# window live; Arabic puts the sidebar on the right, then German. Checked in
# screenshots (build/e2e/settings-*.png), in settings.json and through the
# accessibility bus.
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
close_app 5
echo "journeys_settings: ok"

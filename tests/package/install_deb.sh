#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package $1 on this machine: lintian finds no error and no
# warning in it; its dependencies were computed (GTK 3 among them) and
# xdg-utils and zenity are recommended; it upgrades a package
# of the earlier layout (desktop entry and icon named "brellvane") without
# leaving one of its files behind, its desktop entry and metainfo are
# translated, its icons are where the icon theme looks,
# the installed /usr/bin/brellvane opens its window under Xvfb with the
# window class its desktop entry names and closes with status 0, and
# dpkg --purge takes away every file it brought.
# Installing needs root (CI runs as root); otherwise only the fields are checked.
deb=$(realpath "$1")
source "$(dirname "$0")/../e2e/lib/session.sh"

[ "$(dpkg-deb -f "$deb" Package)" = brellvane ] || fail "the package is not named brellvane"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libgtk-3-0 libglib2.0-0 libcairo2 libpango-1.0-0 libc6; do
  [[ $depends == *"$lib "* ]] || fail "Depends lacks $lib: $depends"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = "xdg-utils, zenity" ] ||
  fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"

# Debian's checks, pedantic ones included: no error and no warning.
report=$(lintian --pedantic --no-tag-display-limit "$deb" 2>&1 | grep -v 'running with root privileges' || true)
! grep -q '^[EW]: ' <<<"$report" || fail "lintian: $report"

if [ "$(id -u)" != 0 ]; then
  echo "SKIP: installing the package needs root; only its fields were checked"
  exit 0
fi
if dpkg-query -W -f='${Status}' brellvane 2>/dev/null | grep -q 'ok installed'; then
  fail "a brellvane package is installed already; this test does not touch it (dpkg --purge brellvane)"
fi

# Other programs may hold the dpkg lock for a while (apt-get).
dpkg_with_retry() {
  local i
  for i in $(seq 1 60); do
    if dpkg "$@" >"$E2E_TMP/dpkg.log" 2>&1; then return 0; fi
    grep -q 'lock' "$E2E_TMP/dpkg.log" || return 1
    sleep 2
  done
  return 1
}

installed=0
package_cleanup() {
  [ $installed = 1 ] && dpkg --purge brellvane >/dev/null 2>&1
  e2e_cleanup
}
trap package_cleanup EXIT

package_files() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print substr($6, 2)}'; }
mapfile -t files < <(package_files "$deb")
[ ${#files[@]} -gt 0 ] || fail "the package holds no files"
metainfo=$(printf '%s\n' "${files[@]}" | grep '^/usr/share/metainfo/.*\.metainfo\.xml$') ||
  fail "the package holds no metainfo"
app_id=$(basename "$metainfo" .metainfo.xml)

# The same program as the earlier version packaged it: the desktop entry and
# a single 128-pixel icon named "brellvane", a lower version.
old_root="$E2E_TMP/old"
dpkg-deb -R "$deb" "$old_root"
mv "$old_root/usr/share/applications/$app_id.desktop" "$old_root/usr/share/applications/brellvane.desktop"
mv "$old_root/usr/share/icons/hicolor/128x128/apps/$app_id.png" "$E2E_TMP/brellvane.png"
rm -r "$old_root/usr/share/icons/hicolor"/*
mkdir -p "$old_root/usr/share/icons/hicolor/128x128/apps"
mv "$E2E_TMP/brellvane.png" "$old_root/usr/share/icons/hicolor/128x128/apps/brellvane.png"
sed -i 's/^Version: .*/Version: 1.0.0/' "$old_root/DEBIAN/control"
(cd "$old_root" && find usr -type f -exec md5sum {} + >DEBIAN/md5sums)
dpkg-deb --root-owner-group -b "$old_root" "$E2E_TMP/old.deb" >/dev/null
mapfile -t old_files < <(package_files "$E2E_TMP/old.deb")

installed=1
dpkg_with_retry -i "$E2E_TMP/old.deb" || fail "dpkg -i of the earlier layout failed: $(tail -n 20 "$E2E_TMP/dpkg.log")"
[ -f /usr/share/applications/brellvane.desktop ] || fail "the earlier layout did not install its desktop entry"
dpkg_with_retry -i "$deb" || fail "dpkg -i failed: $(tail -n 20 "$E2E_TMP/dpkg.log")"
[ "$(dpkg-query -W -f='${Version}' brellvane)" = "$(dpkg-deb -f "$deb" Version)" ] ||
  fail "the upgrade left version $(dpkg-query -W -f='${Version}' brellvane) installed"
for file in "${old_files[@]}"; do
  [[ " ${files[*]} " == *" $file "* ]] && continue
  [ ! -e "$file" ] || fail "$file of the earlier layout is left behind after the upgrade"
done
for file in "${files[@]}"; do
  [ "$(dpkg-query -S "$file")" = "brellvane: $file" ] || fail "$file does not belong to the package"
done

# The desktop entry and the metainfo in German, Arabic and Japanese.
/usr/bin/python3 "$(dirname "$0")/check_translations.py" "/usr/share/applications/$app_id.desktop" \
  "/usr/share/metainfo/$app_id.metainfo.xml" || fail "the installed desktop entry or metainfo is not translated"

# The shells find the completions where they look for them.
bash -c 'source /usr/share/bash-completion/completions/brellvane && complete -p brellvane' | grep -qx 'complete -F _brellvane brellvane' ||
  fail "the installed bash completion does not complete brellvane"
[ -f /usr/share/zsh/vendor-completions/_brellvane ] && [ -f /usr/share/fish/vendor_completions.d/brellvane.fish ] ||
  fail "the zsh or fish completion is not installed"
man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l /usr/share/man/man1/brellvane.1.gz 2>&1 >/dev/null)
[ -z "$man_warnings" ] || fail "man -l warns: $man_warnings"

# Every icon folder is one of hicolor's, and the theme's cache tool takes them.
directories=$(sed -n 's/^Directories=//p' /usr/share/icons/hicolor/index.theme | tr ',' '\n')
theme="$E2E_TMP/hicolor"
for file in "${files[@]}"; do
  [[ $file == /usr/share/icons/hicolor/* ]] || continue
  folder=$(dirname "${file#/usr/share/icons/hicolor/}")
  grep -qxF "$folder" <<<"$directories" || fail "$folder is not a folder of the hicolor theme"
  mkdir -p "$theme/$folder"
  cp "$file" "$theme/$folder/"
done
cp /usr/share/icons/hicolor/index.theme "$theme/"
report=$(gtk-update-icon-cache --force --quiet "$theme" 2>&1) && [ -z "$report" ] ||
  fail "gtk-update-icon-cache: $report"
gtk-update-icon-cache --validate --quiet "$theme" || fail "the icon cache made of the package's icons does not validate"

start_x
home=$(new_home)
HOME=$home dbus-run-session -- /usr/bin/brellvane >"$E2E_TMP/app.log" 2>&1 &
app=$!
E2E_PIDS+=($app)
win=$(wait_for_window Brellvane 15) || fail "the installed program opened no window: $(tail -n 5 "$E2E_TMP/app.log")"
# Docks match a window to its launcher by this class.
class=$(xprop -id "$win" WM_CLASS)
[ "$class" = "WM_CLASS(STRING) = \"$app_id\", \"$app_id\"" ] || fail "the window's class is not $app_id: $class"
grep -qx "StartupWMClass=$app_id" "/usr/share/applications/$app_id.desktop" ||
  fail "the desktop entry does not name the window class $app_id"
wmctrl -c Brellvane
wait_for_exit "$app" 5 || fail "the installed program did not end within 5 s of the close request"
[ "$EXIT_STATUS" = 0 ] || fail "the installed program ended with status $EXIT_STATUS: $(tail -n 20 "$E2E_TMP/app.log")"

dpkg_with_retry --purge brellvane || fail "dpkg --purge failed: $(tail -n 20 "$E2E_TMP/dpkg.log")"
installed=0
! dpkg-query -W -f='${Status}' brellvane 2>/dev/null | grep -q . || fail "dpkg still knows the package after the purge"
for file in "${files[@]}" "${old_files[@]}"; do
  [ ! -e "$file" ] && [ ! -L "$file" ] || fail "$file is left behind after the purge"
done
echo "package: ok"

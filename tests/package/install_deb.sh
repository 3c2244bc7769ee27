#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package $1 on this machine: its dependencies were computed (GTK 3
# among them) and xdg-utils and zenity are recommended; it installs with
# dpkg -i, the installed /usr/bin/brellvane opens its window under Xvfb and
# closes with status 0, and dpkg --purge takes away every file it brought.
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

mapfile -t files < <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print substr($6, 2)}')
[ ${#files[@]} -gt 0 ] || fail "the package holds no files"
installed=1
dpkg_with_retry -i "$deb" || fail "dpkg -i failed: $(tail -n 20 "$E2E_TMP/dpkg.log")"
[ "$(dpkg-query -S /usr/bin/brellvane)" = "brellvane: /usr/bin/brellvane" ] ||
  fail "/usr/bin/brellvane does not belong to the package"

start_x
home=$(new_home)
HOME=$home dbus-run-session -- /usr/bin/brellvane >"$E2E_TMP/app.log" 2>&1 &
app=$!
E2E_PIDS+=($app)
win=$(wait_for_window Brellvane 15) || fail "the installed program opened no window: $(tail -n 5 "$E2E_TMP/app.log")"
wmctrl -c Brellvane
wait_for_exit "$app" 5 || fail "the installed program did not end within 5 s of the close request"
[ "$EXIT_STATUS" = 0 ] || fail "the installed program ended with status $EXIT_STATUS: $(tail -n 20 "$E2E_TMP/app.log")"

dpkg_with_retry --purge brellvane || fail "dpkg --purge failed: $(tail -n 20 "$E2E_TMP/dpkg.log")"
installed=0
! dpkg-query -W -f='${Status}' brellvane 2>/dev/null | grep -q . || fail "dpkg still knows the package after the purge"
for file in "${files[@]}"; do
  [ ! -e "$file" ] && [ ! -L "$file" ] || fail "$file is left behind after the purge"
done
echo "package: ok"

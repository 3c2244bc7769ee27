#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The first start and the clean (tests/e2e/journeys_clean.sh) once more, with
# the program installed from the Debian package $1 and run as
# /usr/bin/brellvane; BUILD_DIR $2 has the helpers the journeys use (a normal
# build). Installing needs root (CI runs as root); otherwise it says so and passes.
deb=$(realpath "$1")
build_dir=$(realpath "$2")
here=$(realpath "$(dirname "$0")")
if [ "$(id -u)" != 0 ]; then
  echo "SKIP: installing the package needs root; the journeys of the installed program were not run"
  exit 0
fi
if dpkg-query -W -f='${Status}' brellvane 2>/dev/null | grep -q 'ok installed'; then
  echo "FAIL: a brellvane package is installed already; this test does not touch it (dpkg --purge brellvane)" >&2
  exit 1
fi
log=$(mktemp /tmp/brellvane-installed-XXXXXX.log)
# Other programs may hold the dpkg lock for a while (apt-get).
dpkg_with_retry() {
  local i
  for i in $(seq 1 60); do
    if dpkg "$@" >"$log" 2>&1; then return 0; fi
    grep -q 'lock' "$log" || return 1
    sleep 2
  done
  return 1
}
trap 'dpkg --purge brellvane >/dev/null 2>&1; rm -f "$log"' EXIT
dpkg_with_retry -i "$deb" || { echo "FAIL: dpkg -i failed: $(tail -n 20 "$log")" >&2; exit 1; }
[ "$(dpkg-query -S /usr/bin/brellvane)" = "brellvane: /usr/bin/brellvane" ] ||
  { echo "FAIL: /usr/bin/brellvane does not belong to the package" >&2; exit 1; }
bash "$here/../e2e/journeys_clean.sh" /usr/bin/brellvane "$build_dir"

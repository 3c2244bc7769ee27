#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# `cmake --install` of the build directory $1 (AppStream id $2) into a staging root: exactly
# the program, its desktop entry, its icon and its AppStream metainfo, where
# a desktop looks for them, each naming the others correctly, and accepted by
# desktop-file-validate and appstreamcli.
set -euo pipefail
build_dir=$(realpath "$1")
stage=$(mktemp -d /tmp/brellvane-install-XXXXXX)
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$stage cmake --install "$build_dir" --prefix /usr >/dev/null
app_id=$2
want="usr/bin/brellvane
usr/share/applications/brellvane.desktop
usr/share/doc/brellvane/changelog.gz
usr/share/doc/brellvane/copyright
usr/share/icons/hicolor/128x128/apps/brellvane.png
usr/share/metainfo/$app_id.metainfo.xml"
got=$(cd "$stage" && find . -type f -o -type l | sed 's|^\./||' | sort)
[ "$got" = "$want" ] || fail "installed files:
$got"
[ -x "$stage/usr/bin/brellvane" ] || fail "the program is not executable"

desktop="$stage/usr/share/applications/brellvane.desktop"
# Hints count too: a clean entry gives no output at all.
report=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$report" ] || fail "desktop-file-validate: $report"
grep -qx 'Exec=brellvane' "$desktop" || fail "the desktop entry does not start brellvane"
grep -qx 'Icon=brellvane' "$desktop" || fail "the desktop entry does not name the icon brellvane"
file -b "$stage/usr/share/icons/hicolor/128x128/apps/brellvane.png" | grep -q '^PNG image data, 128 x 128' ||
  fail "the icon is not a 128 x 128 PNG: $(file -b "$stage/usr/share/icons/hicolor/128x128/apps/brellvane.png")"

metainfo="$stage/usr/share/metainfo/$app_id.metainfo.xml"
appstreamcli validate --no-net --pedantic "$metainfo" >"$stage/validate.log" 2>&1 ||
  fail "appstreamcli refused the metainfo: $(cat "$stage/validate.log")"
grep -q "<id>$app_id</id>" "$metainfo" || fail "the metainfo's id is not its file name"
grep -q '<launchable type="desktop-id">brellvane.desktop</launchable>' "$metainfo" ||
  fail "the metainfo does not launch brellvane.desktop"
grep -q '<screenshot type="default">' "$metainfo" || fail "the metainfo has no screenshot"
version=$(sed -n 's/.*VERSION = "\(.*\)";/\1/p' "$build_dir/generated/build_info.h")
newest=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
[ "$newest" = "$version" ] || fail "the newest release entry is $newest, the program is $version"
echo "install layout: ok"

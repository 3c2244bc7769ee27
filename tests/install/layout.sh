#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# `cmake --install` of the build directory $1 (application id $2) into a
# staging root: exactly the program, its desktop entry, its icons, its
# AppStream metainfo and its licence and changelog, where a desktop looks for
# them, named by the application id, each naming the others correctly, and
# accepted by desktop-file-validate and appstreamcli; and the weekly clean's
# systemd user units, installed but enabled nowhere, accepted by
# systemd-analyze verify.
set -euo pipefail
build_dir=$(realpath "$1")
stage=$(mktemp -d /tmp/brellvane-install-XXXXXX)
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$stage cmake --install "$build_dir" --prefix /usr >/dev/null
app_id=$2
sizes="16 24 32 48 64 128 256 512"
want=$(
  echo usr/bin/brellvane
  echo usr/lib/systemd/user/brellvane-clean.service
  echo usr/lib/systemd/user/brellvane-clean.timer
  echo "usr/share/applications/$app_id.desktop"
  echo usr/share/bash-completion/completions/brellvane
  echo usr/share/brellvane/brellvane-list.schema.json
  echo usr/share/doc/brellvane/changelog.gz
  echo usr/share/doc/brellvane/copyright
  for size in $sizes; do echo "usr/share/icons/hicolor/${size}x$size/apps/$app_id.png"; done
  echo "usr/share/icons/hicolor/scalable/apps/$app_id.svg"
  echo "usr/share/icons/hicolor/symbolic/apps/$app_id-symbolic.svg"
  echo usr/share/fish/vendor_completions.d/brellvane.fish
  echo usr/share/man/man1/brellvane.1.gz
  echo "usr/share/metainfo/$app_id.metainfo.xml"
  echo usr/share/zsh/vendor-completions/_brellvane
)
want=$(sort <<<"$want")
got=$(cd "$stage" && find . -type f -o -type l | sed 's|^\./||' | sort)
[ "$got" = "$want" ] || fail "installed files differ from the expected ones:
$(diff <(echo "$want") <(echo "$got"))"
[ -x "$stage/usr/bin/brellvane" ] || fail "the program is not executable"

desktop="$stage/usr/share/applications/$app_id.desktop"
# Hints count too: a clean entry gives no output at all.
report=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$report" ] || fail "desktop-file-validate: $report"
grep -qx 'Exec=brellvane' "$desktop" || fail "the desktop entry does not start brellvane"
grep -qx "Icon=$app_id" "$desktop" || fail "the desktop entry does not name the icon $app_id"
grep -qx "StartupWMClass=$app_id" "$desktop" || fail "the desktop entry's StartupWMClass is not $app_id"
for size in $sizes; do
  icon="$stage/usr/share/icons/hicolor/${size}x$size/apps/$app_id.png"
  file -b "$icon" | grep -q "^PNG image data, $size x $size," || fail "$icon: $(file -b "$icon")"
done
for svg in scalable/apps/$app_id.svg symbolic/apps/$app_id-symbolic.svg; do
  file -b "$stage/usr/share/icons/hicolor/$svg" | grep -q '^SVG Scalable Vector Graphics image' ||
    fail "$svg: $(file -b "$stage/usr/share/icons/hicolor/$svg")"
done

metainfo="$stage/usr/share/metainfo/$app_id.metainfo.xml"
appstreamcli validate --no-net --pedantic "$metainfo" >"$stage/validate.log" 2>&1 ||
  fail "appstreamcli refused the metainfo: $(cat "$stage/validate.log")"
# Nothing to remark either, but one thing: AppStream before 1.0 (Debian 12
# has 0.16) does not know the <developer> element that 1.0 puts in place of
# <developer_name>, and says so.
remarks=$(grep -E '^[EWIP]: ' "$stage/validate.log" | grep -v ': unknown-tag developer$' || true)
[ -z "$remarks" ] || fail "appstreamcli remarks on the metainfo: $remarks"
grep -q '<developer id="[a-z0-9.-]*">' "$metainfo" || fail "the metainfo names no developer by id"
grep -q "<id>$app_id</id>" "$metainfo" || fail "the metainfo's id is not its file name"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $app_id.desktop"
grep -q '<screenshot type="default">' "$metainfo" || fail "the metainfo has no screenshot"
version=$(sed -n 's/.*VERSION = "\(.*\)";/\1/p' "$build_dir/generated/build_info.h")
newest=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
[ "$newest" = "$version" ] || fail "the newest release entry is $newest, the program is $version"
zcat "$stage/usr/share/doc/brellvane/changelog.gz" | head -n 1 | grep -qx "brellvane ($version) unstable; urgency=medium" ||
  fail "the changelog does not begin with version $version: $(zcat "$stage/usr/share/doc/brellvane/changelog.gz" | head -n 1)"
# The weekly clean: the installed program, with the options the README
# names, in every category, and only after the user enables the timer — no
# .wants link is installed (the file list above holds every link).
units="$stage/usr/lib/systemd/user"
grep -qx 'ExecStart=/usr/bin/brellvane --delete-safe all --older-than 90 --yes' "$units/brellvane-clean.service" ||
  fail "the clean service does not run the installed program: $(grep ExecStart "$units/brellvane-clean.service")"
grep -qx 'OnCalendar=weekly' "$units/brellvane-clean.timer" || fail "the timer is not weekly"
grep -qx 'WantedBy=timers.target' "$units/brellvane-clean.timer" || fail "enabling the timer would start it nowhere"
# systemd-analyze checks that the program exists: the staged one stands in
# for /usr/bin. Warnings count too, as they do for the desktop entry.
mkdir "$stage/verify"
sed "s|^ExecStart=/usr/bin/brellvane|ExecStart=$stage/usr/bin/brellvane|" "$units/brellvane-clean.service" \
  >"$stage/verify/brellvane-clean.service"
cp "$units/brellvane-clean.timer" "$stage/verify/"
mkdir -m 700 "$stage/runtime"
report=$(cd "$stage/verify" && XDG_RUNTIME_DIR=$stage/runtime systemd-analyze --user verify --man=no \
  ./brellvane-clean.service ./brellvane-clean.timer 2>&1) && [ -z "$report" ] ||
  fail "systemd-analyze verify: $report"
# What the service runs, run now on an empty home without a terminal, deletes
# nothing and ends in success, as a weekly run with nothing to do must.
mkdir "$stage/home"
run=$(env -i HOME="$stage/home" PATH=/usr/bin:/bin "$stage/usr/bin/brellvane" --delete-safe all --older-than 90 --yes \
  </dev/null 2>&1) || fail "the clean's command failed on an empty home: $run"
echo "install layout: ok"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Brellvane and runs every test:
# the sanitizer builds (AddressSanitizer + UndefinedBehaviorSanitizer, and
# ThreadSanitizer), the fuzzers for a bounded time, a Release build with
# Debian's flags whose package is installed, started and removed, then the
# full suite of the normal build, whose summary ends the output. Exits
# non-zero on any failure.
set -uo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh || exit 1

jobs=$(nproc 2>/dev/null || echo 2)
fuzz_seconds=${BRELLVANE_FUZZ_SECONDS:-20}
failed=()

step() { printf '\n==== %s\n' "$*"; }

# Runs the ctest command given and keeps the names of the tests it skipped,
# which the summary lists: a skip hides a part the machine lacks.
skipped=()
run_ctest() {
  local log status
  log=$(mktemp)
  "$@" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  mapfile -t -O "${#skipped[@]}" skipped < <(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$log")
  rm -f "$log"
  return "$status"
}

# The sanitizer and fuzzing trees take most of the disk a run needs, so each
# goes once its step is done (BRELLVANE_KEEP_BUILDS=1 keeps them), and they
# carry line tables only, which is all a sanitizer's report reads.
lean_debug=(-DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1)
drop_tree() {
  [ "${BRELLVANE_KEEP_BUILDS:-0}" = 1 ] || rm -rf "$1"
}

configure_and_build() {  # dir, cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DBRELLVANE_WARNINGS_AS_ERRORS=ON "$@" >/dev/null && cmake --build "$dir" -j "$jobs"
}

step "AddressSanitizer + UndefinedBehaviorSanitizer"
if configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DBRELLVANE_SANITIZE=address "${lean_debug[@]}"; then
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_ctest ctest --test-dir build-asan -L unit -j "$jobs" --output-on-failure || failed+=("asan")
else
  failed+=("asan build")
fi
drop_tree build-asan

step "ThreadSanitizer"
if configure_and_build build-tsan -DCMAKE_BUILD_TYPE=Debug -DBRELLVANE_SANITIZE=thread "${lean_debug[@]}"; then
  # The kernel's address randomisation can collide with TSan's fixed layout.
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions="$PWD/tests/tsan.supp" \
    run_ctest setarch "$(uname -m)" -R ctest --test-dir build-tsan -L unit -LE no_tsan -j "$jobs" --output-on-failure \
    || failed+=("tsan")
else
  failed+=("tsan build")
fi
drop_tree build-tsan

step "Fuzzers (${fuzz_seconds} s each)"
if configure_and_build build-fuzz -DCMAKE_BUILD_TYPE=Debug "${lean_debug[@]}" -DBRELLVANE_UI=OFF -DBRELLVANE_TESTS=OFF \
     -DBRELLVANE_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
     -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" ; then
  for fuzzer in build-fuzz/fuzz/*_fuzz; do
    [ -x "$fuzzer" ] || continue
    corpus="build-fuzz/corpus/$(basename "$fuzzer")"
    mkdir -p "$corpus"
    seeds="fuzz/seeds/$(basename "$fuzzer")"
    [ -d "$seeds" ] || seeds=""
    echo "-- $(basename "$fuzzer")"
    "$fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
      "$corpus" $seeds 2>build-fuzz/"$(basename "$fuzzer")".log \
      || { tail -n 40 build-fuzz/"$(basename "$fuzzer")".log; failed+=("$(basename "$fuzzer")"); }
  done
else
  failed+=("fuzz build")
fi
drop_tree build-fuzz

step "Release build with Debian's flags, and its package"
# Built as a packager builds (no tests), with warnings as errors all the same.
if JOBS=$jobs ./scripts/package.sh build-release -DBRELLVANE_WARNINGS_AS_ERRORS=ON; then
  bash tests/package/install_deb.sh build-release/brellvane_*.deb || failed+=("package")
else
  failed+=("release build")
fi

step "Full suite"
if configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo; then
  run_ctest ctest --test-dir build -j "$jobs" --output-on-failure || failed+=("tests")
  # The first start and a clean again, with the program the package installs.
  if ls build-release/brellvane_*.deb >/dev/null 2>&1; then
    bash tests/package/installed_journeys.sh build-release/brellvane_*.deb build || failed+=("installed journeys")
  fi
  ./scripts/screens.sh build || failed+=("screens")
else
  failed+=("build")
fi

if [ ${#skipped[@]} -ne 0 ]; then
  printf '\nSkipped (%d):\n' "${#skipped[@]}"
  printf '  %s\n' "${skipped[@]}"
else
  printf '\nSkipped: none\n'
fi
if [ ${#failed[@]} -ne 0 ]; then
  printf '\nFAILED: %s\n' "${failed[*]}"
  exit 1
fi

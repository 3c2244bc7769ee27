# SPDX-License-Identifier: GPL-3.0-or-later
# Shared helpers for the end-to-end tests: a private X server with a window
# manager, a temporary home, and clean-up on exit. Source it from a test.
set -euo pipefail

E2E_PIDS=()
E2E_TMP=$(mktemp -d /tmp/brellvane-e2e-XXXXXX)

e2e_cleanup() {
  local pid
  for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${E2E_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT
# The accessibility bus is not part of what is tested.
export NO_AT_BRIDGE=1
# The tools' own variables would point the program at folders outside the
# test's home (the list the catalog reads).
unset GRADLE_USER_HOME CARGO_HOME RUSTUP_HOME GOPATH GOMODCACHE GOCACHE NUGET_PACKAGES PUB_CACHE \
  npm_config_cache NPM_CONFIG_CACHE YARN_CACHE_FOLDER YARN_GLOBAL_FOLDER PLAYWRIGHT_BROWSERS_PATH PUPPETEER_CACHE_DIR \
  CYPRESS_CACHE_FOLDER PIP_CACHE_DIR UV_CACHE_DIR UV_PYTHON_INSTALL_DIR UV_TOOL_DIR CONDA_PKGS_DIRS CONAN_HOME \
  HF_HOME HF_HUB_CACHE OLLAMA_MODELS TORCH_HOME MINIKUBE_HOME NVM_DIR FNM_DIR VOLTA_HOME MISE_DATA_DIR \
  MISE_CACHE_DIR ASDF_DATA_DIR SDKMAN_DIR RBENV_ROOT PYENV_ROOT HUGGINGFACE_HUB_CACHE HF_DATASETS_CACHE \
  HF_XET_CACHE LLAMA_CACHE PRE_COMMIT_HOME TRITON_CACHE_DIR TORCH_EXTENSIONS_DIR CUDA_CACHE_PATH COREPACK_HOME \
  ELECTRON_BUILDER_CACHE SE_CACHE_PATH BAZELISK_HOME LIMA_HOME COLIMA_HOME PIPX_HOME WORKON_HOME \
  RATTLER_CACHE_DIR KERAS_HOME TFDS_DATA_DIR NUGET_HTTP_CACHE_PATH PULUMI_HOME HELM_CACHE_HOME STACK_ROOT \
  OPAMROOT DENO_DIR BUN_INSTALL HEX_HOME ZIG_GLOBAL_CACHE_DIR CCACHE_DIR SCCACHE_DIR TF_PLUGIN_CACHE_DIR \
  JULIA_DEPOT_PATH JAVA_HOME

fail() { echo "FAIL: $*" >&2; exit 1; }

# Every limit in these tests is what an idle machine needs. CI may run them on
# two busy cores, so each wait allows E2E_SLACK times as long; a wait ends as
# soon as its state is reached, so the room costs nothing when all is well.
export E2E_SLACK=${E2E_SLACK:-10}

# Polls command $2... until it succeeds, for up to $1 seconds (times the slack).
wait_until() {
  local limit=$1 i
  shift
  for i in $(seq 1 $((limit * 10 * E2E_SLACK))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# Ends the test as skipped (status 77) because $* is missing. In CI
# (CI=true) on a machine with /dev/fuse, everything these tests need is
# installed or built, so a missing part fails the test instead.
skip_test() {
  if [ "${CI:-}" = true ] && [ -e /dev/fuse ]; then fail "$* (in CI this must not be missing)"; fi
  echo "SKIP: $*"
  exit 77
}

# Starts Xvfb on a display it picks itself (-displayfd: no race with other
# servers starting at the same time) and a window manager on it.
start_x() {
  local n="" i xvfb
  Xvfb -displayfd 3 -ac -screen 0 1920x1200x24 -nolisten tcp 3>"$E2E_TMP/display" >"$E2E_TMP/xvfb.log" 2>&1 &
  xvfb=$!
  E2E_PIDS+=($xvfb)
  wait_until 20 test -s "$E2E_TMP/display" || fail "Xvfb did not start: $(tail -n 5 "$E2E_TMP/xvfb.log")"
  n=$(head -n 1 "$E2E_TMP/display")
  export DISPLAY=":$n"
  wait_until 5 xdpyinfo_quiet || fail "Xvfb does not answer on $DISPLAY"
  # On a machine whose processors are all taken, openbox has been seen to
  # give up opening a display that had just answered; it is started again
  # while it is gone and the window manager does not answer.
  local wm="" attempt
  for attempt in 1 2 3; do
    openbox >"$E2E_TMP/wm.log" 2>&1 &
    wm=$!
    E2E_PIDS+=($wm)
    wait_until 10 wm_answers_or_gone "$wm" || break
    wmctrl_quiet && return 0
  done
  fail "the window manager did not start on $DISPLAY (Xvfb $(kill -0 "$xvfb" 2>/dev/null && echo runs || echo is gone)): $(tail -n 5 "$E2E_TMP/wm.log")"
}
# Whether the window manager answers, or its process $1 has ended.
wm_answers_or_gone() { wmctrl_quiet || ! kill -0 "$1" 2>/dev/null; }
xdpyinfo_quiet() { xdpyinfo >/dev/null 2>&1; }
wmctrl_quiet() { wmctrl -m >/dev/null 2>&1; }

# Waits up to $2 seconds (default 10, times the slack) until the window manager has framed
# window $1 and its geometry holds still.
wait_until_placed() {
  local win=$1 limit=${2:-10} last="" now i
  for i in $(seq 1 $((limit * 10 * E2E_SLACK))); do
    if xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='; then
      now=$(xwininfo -id "$win" 2>/dev/null | awk '/Absolute upper-left/{printf "%s ", $4} /^  Width:|^  Height:/{printf "%s ", $2}')
      [ -n "$now" ] && [ "$now" = "$last" ] && return 0
      last=$now
    fi
    sleep 0.1
  done
  return 1
}

# A digest of what window $1 shows now.
picture_of() { import -window "$1" rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }
picture_differs() { [ "$(picture_of "$1")" != "$2" ]; }
# Whether window $1 shows the same picture twice, a fifth of a second apart.
picture_holds_still() {
  local first
  first=$(picture_of "$1")
  sleep 0.2
  [ "$first" = "$(picture_of "$1")" ]
}
# Waits until window $1 no longer shows picture $2 and has settled.
wait_for_new_picture() {
  wait_until 5 picture_differs "$1" "$2" && wait_until 5 picture_holds_still "$1"
}
# Clicks X Y ($2 $3) in window $1 and waits until the window has answered:
# what it shows changed and holds still.
click_and_wait() {
  local before
  before=$(picture_of "$1")
  xdotool mousemove --window "$1" "$2" "$3" click 1
  wait_for_new_picture "$1" "$before" || fail "the window did not answer a click at $2 $3"
}
# Presses the keys $2... in the focused window $1, one at a time, and waits
# after each until the window has answered.
keys_and_wait() {
  local win=$1 key before
  shift
  for key in "$@"; do
    before=$(picture_of "$win")
    xdotool key "$key"
    wait_for_new_picture "$win" "$before" || fail "the window did not answer the key $key"
  done
}

# A fresh home with the XDG variables pointing into it.
new_home() {
  local home="$E2E_TMP/home${1:-}"
  mkdir -p "$home"
  echo "$home"
}

# Waits up to $2 seconds (default 10, times the slack) for a window named exactly $1; prints its id.
wait_for_window() {
  local name=$1 limit=${2:-10} id i
  for i in $(seq 1 $((limit * 10 * E2E_SLACK))); do
    id=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  return 1
}

# Prints "W H" of the window's client area.
window_size() {
  xwininfo -id "$1" | awk '/^  Width:/{w=$2} /^  Height:/{h=$2} END{print w, h}'
}

# Waits up to $2 seconds (times the slack) for process $1 (a child of this shell) to end and
# sets EXIT_STATUS; fails when it is still running. Not for use in $(...),
# where the process is not a child.
wait_for_exit() {
  local pid=$1 limit=$2 i
  for i in $(seq 1 $((limit * 10 * E2E_SLACK))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      EXIT_STATUS=0
      wait "$pid" || EXIT_STATUS=$?
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Prints "X Y", the centre of the pixels in the box X0 Y0 X1 Y1 of a PNG whose
# colour is the deep pink to red-orange gradient of the prominent buttons
# (#D81B60 to #CF3E22).
gradient_centre() {
  /usr/bin/python3 - "$@" <<'EOF'
import sys
import gi
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf
png = sys.argv[1]
x0, y0, x1, y1 = map(int, sys.argv[2:6])
pb = GdkPixbuf.Pixbuf.new_from_file(png)
data, stride, n = pb.get_pixels(), pb.get_rowstride(), pb.get_n_channels()
xs, ys = [], []
for y in range(y0, y1):
    for x in range(x0, x1):
        p = y * stride + x * n
        r, g, b = data[p], data[p + 1], data[p + 2]
        if r >= 195 and g <= 80 and b <= 115 and r - g >= 120:
            xs.append(x)
            ys.append(y)
if len(xs) < 200:
    sys.exit(1)
print((min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2)
EOF
}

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
  MISE_CACHE_DIR ASDF_DATA_DIR SDKMAN_DIR RBENV_ROOT PYENV_ROOT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Starts Xvfb on a display it picks itself (-displayfd: no race with other
# servers starting at the same time) and a window manager on it.
start_x() {
  local n="" i
  Xvfb -displayfd 3 -ac -screen 0 1920x1200x24 -nolisten tcp 3>"$E2E_TMP/display" >"$E2E_TMP/xvfb.log" 2>&1 &
  E2E_PIDS+=($!)
  for i in $(seq 1 200); do
    [ -s "$E2E_TMP/display" ] && n=$(tr -d '\n' <"$E2E_TMP/display")
    [ -n "$n" ] && break
    sleep 0.1
  done
  [ -n "$n" ] || fail "Xvfb did not start: $(tail -n 5 "$E2E_TMP/xvfb.log")"
  export DISPLAY=":$n"
  xdpyinfo >/dev/null 2>&1 || fail "Xvfb does not answer on $DISPLAY"
  openbox >"$E2E_TMP/wm.log" 2>&1 &
  E2E_PIDS+=($!)
  for i in $(seq 1 100); do
    wmctrl -m >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "the window manager did not start"
}

# Waits up to $2 seconds (default 10) until the window manager has framed
# window $1 and its geometry holds still.
wait_until_placed() {
  local win=$1 limit=${2:-10} last="" now i
  for i in $(seq 1 $((limit * 10))); do
    if xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='; then
      now=$(xwininfo -id "$win" 2>/dev/null | awk '/Absolute upper-left/{printf "%s ", $4} /^  Width:|^  Height:/{printf "%s ", $2}')
      [ -n "$now" ] && [ "$now" = "$last" ] && return 0
      last=$now
    fi
    sleep 0.1
  done
  return 1
}

# A fresh home with the XDG variables pointing into it.
new_home() {
  local home="$E2E_TMP/home${1:-}"
  mkdir -p "$home"
  echo "$home"
}

# Waits up to $2 seconds (default 10) for a window named exactly $1; prints its id.
wait_for_window() {
  local name=$1 limit=${2:-10} id i
  for i in $(seq 1 $((limit * 10))); do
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

# Waits up to $2 seconds for process $1 (a child of this shell) to end and
# sets EXIT_STATUS; fails when it is still running. Not for use in $(...),
# where the process is not a child.
wait_for_exit() {
  local pid=$1 limit=$2 i
  for i in $(seq 1 $((limit * 10))); do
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

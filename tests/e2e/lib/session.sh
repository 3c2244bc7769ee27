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

fail() { echo "FAIL: $*" >&2; exit 1; }

# Starts Xvfb on the first free display from :90 and a window manager on it.
start_x() {
  local n
  for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then break; fi
  done
  Xvfb ":$n" -ac -screen 0 1920x1200x24 -nolisten tcp >"$E2E_TMP/xvfb.log" 2>&1 &
  E2E_PIDS+=($!)
  export DISPLAY=":$n"
  local i
  for i in $(seq 1 100); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start on $DISPLAY"
  openbox >"$E2E_TMP/wm.log" 2>&1 &
  E2E_PIDS+=($!)
  for i in $(seq 1 100); do
    wmctrl -m >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "the window manager did not start"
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

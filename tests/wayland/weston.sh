#!/usr/bin/env bash
# The program under weston's headless backend (no input devices), driven through the
# accessibility tree: weston.sh runs drive.py with a compositor and an accessibility bus of its own.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
: "${QUORNEL_TEST_APP:?the program to run}"

work=$(mktemp -d)
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset DISPLAY
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

socket="wl-q17-weston-$$"
weston --backend=headless-backend.so --use-pixman --socket="$socket" --width=1920 --height=1080 \
  --idle-time=0 >"$work/weston.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [ -S "$XDG_RUNTIME_DIR/$socket" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/$socket" ] || { echo "weston did not start" >&2; cat "$work/weston.log" >&2; exit 1; }
export WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/$socket"

# shellcheck source=session_bus.sh
source "$here/session_bus.sh"
start_session_bus

# Debian's pyatspi is for Debian's own Python.
/usr/bin/python3 "$here/drive.py"

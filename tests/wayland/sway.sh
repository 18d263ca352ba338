#!/usr/bin/env bash
# The program under sway's headless backend, driven with keys from wtype (a virtual keyboard).
# sway refuses to run as root: as root, the whole run drops to the unprivileged "nobody".
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
: "${QUORNEL_TEST_APP:?the program to run}"

if [ "$(id -u)" -eq 0 ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  # Only what the run needs crosses over; nothing of root's session. The clone and the build may lie
  # where that user cannot read (under /root), so the scripts and the program go along as copies.
  mkdir "$work/scripts"
  cp "$here"/*.sh "$here"/*.py "$here"/../support/quornel_testlib.py "$work/scripts/"
  cp "$QUORNEL_TEST_APP" "$work/scripts/quornel_test_app"
  chown -R 65534:65534 "$work"
  setpriv --reuid=65534 --regid=65534 --clear-groups -- \
    env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG="${LANG:-C.UTF-8}" HOME="$work" TMPDIR="$work" \
    QUORNEL_TEST_APP="$work/scripts/quornel_test_app" QUORNEL_WORK="$work" bash "$work/scripts/sway.sh"
  exit
fi

work=${QUORNEL_WORK:-$(mktemp -d)}
export HOME="$work"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -n "${QUORNEL_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/sway.config" <<'CONFIG'
output HEADLESS-1 resolution 1920x1080
xwayland disable
bar {
  mode invisible
}
CONFIG
WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=1 \
  sway -c "$work/sway.config" >"$work/sway.log" 2>&1 &
pids+=($!)
socket=""
for _ in $(seq 1 100); do
  socket=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -type s -name 'wayland-*' | head -1)
  [ -n "$socket" ] && break
  sleep 0.1
done
[ -n "$socket" ] || { echo "sway did not start" >&2; cat "$work/sway.log" >&2; exit 1; }
# sway names its socket itself; it lives in this run's own runtime folder.
export WAYLAND_DISPLAY="$socket"
# A keyboard that stays plugged in, as a real one does: the headless seat has none, and one that
# comes only with each wtype call is gone again when a new window takes the focus.
wtype -s 3600000 &
pids+=($!)

# What sway itself makes of the windows (title bars, floating), through its IPC socket.
for _ in $(seq 1 50); do
  SWAYSOCK=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -type s -name 'sway-ipc.*' | head -1)
  [ -n "$SWAYSOCK" ] && break
  sleep 0.1
done
export SWAYSOCK

# shellcheck source=session_bus.sh
source "$here/session_bus.sh"
start_session_bus

/usr/bin/python3 "$here/drive.py" keys

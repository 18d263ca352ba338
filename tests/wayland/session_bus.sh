# Sourced by the compositor scripts: a private session bus with the accessibility bus on it, as a
# desktop with a screen reader has. Needs $work (a scratch folder) and the array pids (what the
# script's cleanup stops); exports DBUS_SESSION_BUS_ADDRESS.
start_session_bus() {
  dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 \
    3>"$work/bus.address" 4>"$work/bus.pid" </dev/null >>"$work/bus.log" 2>&1
  pids+=("$(head -1 "$work/bus.pid")")
  DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus.address")
  export DBUS_SESSION_BUS_ADDRESS
  /usr/libexec/at-spi-bus-launcher --launch-immediately >>"$work/bus.log" 2>&1 &
  pids+=($!)
}

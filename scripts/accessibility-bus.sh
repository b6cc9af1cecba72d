# A private session bus with the accessibility bus beside it, for the session
# scripts (xsession.sh, wayland-session.sh), which source this file. Their logs
# go to $runtime, not to the command's output.
#
#   start_accessibility_bus     sets DBUS_SESSION_BUS_ADDRESS, bus_pid and spi_pid
#   stop_accessibility_bus      ends them again, if they were started

start_accessibility_bus() {
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  export NO_AT_BRIDGE=0
  # Started here rather than by dbus-run-session, so that what the bus daemons
  # say goes to the session's log, not to the command's output: both of the
  # bus's outputs, since every service that the bus starts on demand inherits
  # them. Both stay children of the session's script and end with it even
  # when it is killed outright (a test's time-out), when its own clean-up
  # cannot run.
  setpriv --pdeathsig TERM dbus-daemon --session --nofork --nopidfile --print-address=3 \
    3>"$runtime/bus-address" >"$runtime/dbus.log" 2>&1 </dev/null &
  bus_pid=$!
  for _ in $(seq 100); do
    [[ -s "$runtime/bus-address" ]] && break
    sleep 0.05
  done
  export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$runtime/bus-address")
  local launcher=/usr/libexec/at-spi-bus-launcher
  [[ -x "$launcher" ]] || launcher=/usr/lib/at-spi2-core/at-spi-bus-launcher
  setpriv --pdeathsig TERM "$launcher" --launch-immediately </dev/null >"$runtime/at-spi.log" 2>&1 &
  spi_pid=$!
  # Waits for the launcher to own its name by asking the bus, not the name:
  # a call to org.a11y.Bus before the launcher owns it would have the bus
  # start a second launcher on demand.
  for _ in $(seq 200); do
    dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q true && break
    sleep 0.05
  done
}

stop_accessibility_bus() {
  [[ -n "${spi_pid:-}" ]] && kill "$spi_pid" 2>/dev/null || true
  [[ -n "${bus_pid:-}" ]] && kill "$bus_pid" 2>/dev/null || true
}

# A private virtual desktop for the session scripts (xsession.sh,
# wine-session.sh), which source this file: an Xvfb server on a display of its
# own and the openbox window manager, their logs in $runtime.
#
#   start_desktop [--dpi N]     sets DISPLAY, x_pid and wm_pid
#   stop_desktop                ends them again, if they were started
#
# --dpi sets the X resource Xft.dpi, the screen density that Qt reports.

start_desktop() {
  # Xvfb picks a free display itself and writes its number to the given fd.
  # The server and the window manager end with the session's script, also
  # when it is killed outright and its own clean-up cannot run.
  exec {display_fd}<> <(:)
  setpriv --pdeathsig TERM Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$runtime/xvfb.log" 2>&1 &
  x_pid=$!
  read -r -t 20 -u "$display_fd" display_number
  export DISPLAY=":$display_number"
  if [[ "${1:-}" == "--dpi" ]]; then
    echo "Xft.dpi: $2" | xrdb -merge
  fi
  setpriv --pdeathsig TERM openbox --sm-disable >"$runtime/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
}

stop_desktop() {
  [[ -n "${wm_pid:-}" ]] && kill "$wm_pid" 2>/dev/null || true
  [[ -n "${x_pid:-}" ]] && kill "$x_pid" 2>/dev/null || true
}

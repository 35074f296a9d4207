# Sourced by the soak scripts: a virtual display with a window manager for the clients.
# start_display FIRST: Xvfb on the first free display number from FIRST, openbox on it;
# sets DISPLAY, xpid and wmpid (the caller stops them: kill $wmpid $xpid).
start_display() {
  d=$1
  while [ -e /tmp/.X11-unix/X$d ]; do d=$((d + 1)); done
  Xvfb :$d -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 & xpid=$!
  sleep 1
  DISPLAY=:$d openbox >/dev/null 2>&1 & wmpid=$!
  export DISPLAY=:$d
}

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

# ask_to_close W [PID]: closes client window W as a user does (the window brought to the front,
# alt+F4 to the window manager) and waits up to 5 s for the exit question ("退出系统确认", of
# process PID when given). Sets q (the question's window, or empty) and close_note: whether
# the window came to the front (a failed activation no longer swallows the key: it was chained
# after it, errors discarded), what was active when the key went, and, when no question came,
# what was shown then and whether a second alt+F4 brought it. A client that drops closes fails
# both tries; a key that went elsewhere shows in the note.
ask_to_close() {
  local w=$1 pid=${2:-} tries active shown
  local by=(--onlyvisible --name '退出系统确认'); [ -n "$pid" ] && by=(--all --onlyvisible --pid "$pid" --name '退出系统确认')
  q=; close_note=
  for tries in 1 2 3; do
    xdotool windowactivate --sync "$w" 2>/dev/null
    active=$(xdotool getactivewindow 2>/dev/null); [ "$active" = "$w" ] && break
    sleep 1
  done
  close_note="activated after $tries tries, active ${active:-none}"
  for tries in 1 2; do
    xdotool key --clearmodifiers alt+F4 2>/dev/null
    for _ in $(seq 10); do q=$(xdotool search "${by[@]}" 2>/dev/null | head -1); [ -n "$q" ] && break; sleep 0.5; done
    [ -n "$q" ] && { close_note+="; question after alt+F4 no. $tries"; return 0; }
    active=$(xdotool getactivewindow 2>/dev/null)
    shown=$(for x in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
              n=$(xdotool getwindowname "$x" 2>/dev/null | tr ' ' _); [ -n "$n" ] && [ "$n" != Openbox ] && echo -n "$x:$n "; done)
    close_note+="; no question 5 s after alt+F4 no. $tries (active ${active:-none}: $(xdotool getwindowname "$active" 2>/dev/null); shown: $shown)"
    xdotool windowactivate --sync "$w" 2>/dev/null
  done
  return 1
}

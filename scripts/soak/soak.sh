#!/usr/bin/env bash
# A long run of the desk: starts the client of the used folder ($SOAK_DIR/home, made by
# prepare.sh) on a virtual display at the default pace, samples every 10 s the memory and CPU of
# the client, the collector and the web engine, the file, journal, logs, backups and collectors
# ($SOAK_DIR/out/samples.tsv), closes an alert list as a user does (every other start), moves and
# sizes the window, ends the client through its window and the exit question (or kills it at
# one start) and starts it again; events in $SOAK_DIR/out/events.log, screenshots beside them.
#   python3 scripts/soak/site.py &    then    scripts/soak/soak.sh CYCLES SECONDS [KILL_AT [LONG_AT LONG_SECONDS]]
# Needs Xvfb, openbox, xdotool, imagemagick and sqlite3.
set -uo pipefail
W=${SOAK_DIR:-/tmp/desk-soak}
HOME_DIR=$W/home
OUT=$W/out
RUN=$W/run
mkdir -p $OUT $RUN
chmod 700 $RUN
cycles=${1:-11}; secs=${2:-150}; killat=${3:-5}; longc=${4:-0}; longs=${5:-0}
SAMPLES=$OUT/samples.tsv
EVENTS=$OUT/events.log
ev() { echo "$(date -u +%H:%M:%S) $*" | tee -a $EVENTS; }

. "$(dirname "$0")/display.sh"
start_display 577
ev "display :$d xvfb $xpid openbox $wmpid"
trap 'kill $wmpid $xpid 2>/dev/null' EXIT

ours() { grep -l -z "NEWSDESK_HOME=$HOME_DIR" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3; }
kind() {  # kind of process $1
  local exe; exe=$(readlink /proc/$1/exe 2>/dev/null)
  case "$exe" in *newsdesk) echo newsdesk ;; *gleanery) echo gleanery ;; *QtWebEngineProcess*) echo webengine ;; *) echo other:$(basename "$exe") ;; esac
}
cpu() { awk '{print $14+$15}' /proc/$1/stat 2>/dev/null; }
rss() { awk '/VmRSS/{print $2}' /proc/$1/status 2>/dev/null; }
declare -A lastcpu
sample() {  # cycle tag
  local line="$(date -u +%H:%M:%S)\t$1"
  local n_g=0 s
  for p in $(ours); do
    local k; k=$(kind $p); local c; c=$(cpu $p); [ -z "$c" ] && continue
    local prev=${lastcpu[$p]:-$c}; lastcpu[$p]=$c
    [ "$k" = gleanery ] && n_g=$((n_g + 1))
    line+="\t$k:$p:rss=$(rss $p)k:cpu+=$((c - prev))t"
  done
  local db wal
  db=$(stat -c %s $HOME_DIR/news.mdb 2>/dev/null); wal=$(stat -c %s $HOME_DIR/news.mdb-wal 2>/dev/null || echo 0)
  s="$(ls -la $HOME_DIR/*.log 2>/dev/null | awk '{printf "%s=%s ", $9, $5}' | sed "s#$HOME_DIR/##g")"
  line+="\tcollectors=$n_g\tdb=$db\twal=$wal\tlogs=$s\tbackup=$(ls $HOME_DIR/backup 2>/dev/null | wc -l):$(du -sk $HOME_DIR/backup 2>/dev/null | cut -f1)k"
  line+="\ttmp=$(find /tmp -maxdepth 1 -newer $W/start.stamp ! -name 'bash_*' ! -name '*.log' ! -name 'desk-soak' 2>/dev/null | wc -l)"
  local popup; popup=$(xdotool search --onlyvisible --name '^新消息$' 2>/dev/null | head -1)
  line+="\tpopup=${popup:-none}"
  echo -e "$line" >> $SAMPLES
}
unread() {
  sqlite3 -readonly "file:$HOME_DIR/news.mdb?mode=ro" \
    "select (select count(*) from newstab where zt=0 and dtime>datetime('now','localtime','-30 days')) || '+' || (select count(*) from blogstab where zt=0 and dtime>datetime('now','localtime','-30 days')) || ' items=' || (select count(*) from newstab) || '+' || (select count(*) from blogstab)" 2>&1
}
layout() { sqlite3 "file:$HOME_DIR/news.mdb?mode=ro" "select mainleft,maintop,mainwidth,mainheight,p5height,p2width from sysset" 2>&1; }
mainwin() { xdotool search --onlyvisible --name 'Vesko' 2>/dev/null | head -1; }

touch $W/start.stamp
for cycle in $(seq 1 $cycles); do
  len=$secs; [ "$cycle" = "$longc" ] && len=$longs
  ev "cycle $cycle start ($len s); before: unread $(unread); layout $(layout)"
  (cd $HOME_DIR && NEWSDESK_HOME=$HOME_DIR XDG_RUNTIME_DIR=$RUN QTWEBENGINE_DISABLE_SANDBOX=1 exec ./newsdesk >>$OUT/client-output.txt 2>&1) &
  cpid=$!
  t0=$(date +%s)
  for _ in $(seq 60); do w=$(mainwin); [ -n "$w" ] && break; sleep 1; done
  ev "cycle $cycle main window $w after $(( $(date +%s) - t0 )) s geometry: $(xdotool getwindowgeometry $w 2>/dev/null | tr '\n' ' ')"
  popups=0; closed=0
  while [ $(( $(date +%s) - t0 )) -lt $len ]; do
    sample $cycle
    p=$(xdotool search --onlyvisible --name '^新消息$' 2>/dev/null | head -1)
    if [ -n "$p" ]; then
      popups=$((popups + 1))
      ev "cycle $cycle popup seen at +$(( $(date +%s) - t0 )) s"
      DISPLAY=:$d import -window root $OUT/popup-$cycle-$popups.png 2>/dev/null
      if [ $((cycle % 2)) = 1 ] && [ $closed = 0 ]; then
        # close it with its picture at the top-right corner, as a user does
        eval "$(xdotool getwindowgeometry --shell $p)"
        xdotool mousemove $((X + 384)) $((Y + 12)) click 1; closed=1
        ev "cycle $cycle popup closed by its corner picture"
      fi
    fi
    sleep 10
  done
  DISPLAY=:$d import -window root $OUT/end-$cycle.png 2>/dev/null
  w=$(mainwin)
  ev "cycle $cycle end: unread $(unread); processes: $(for p in $(ours); do echo -n "$(kind $p) "; done)"
  if [ "$cycle" = "$killat" ]; then
    ev "cycle $cycle: kill -9 client $cpid"
    kill -9 $cpid
    sleep 2
  else
    # move and resize the window a little, as a user does, then close it and confirm
    # a maximised window first goes back to normal (double click on its title bar)
    eval "$(xdotool getwindowgeometry --shell $w)"
    if [ "$WIDTH" -ge 1590 ]; then
      xdotool mousemove 800 8 click --repeat 2 --delay 80 1
      # on a busy machine the window manager and the client take their time: wait for it
      for _ in $(seq 20); do sleep 0.5; eval "$(xdotool getwindowgeometry --shell $w)"; [ "$WIDTH" -lt 1590 ] && break; done
      ev "cycle $cycle restored by a double click on the title bar: $(xdotool getwindowgeometry $w 2>/dev/null | tr '\n' ' ')"
    fi
    # the splitter between the trees and the page a little to the right: its handle lies just
    # right of the left panel (the saved width, 240 when none), three pixels wide; the page
    # begins after it
    pw=$(sqlite3 "file:$HOME_DIR/news.mdb?mode=ro" "select p2width from sysset" 2>/dev/null); [ "${pw:-0}" -gt 0 ] 2>/dev/null || pw=240
    eval "$(xdotool getwindowgeometry --shell $w)"
    xdotool mousemove $((X + pw + 1)) $((Y + 600)) mousedown 1 mousemove $((X + pw + 8 + cycle)) $((Y + 600)) mouseup 1; sleep 0.5
    nx=$((40 + cycle * 13)); ny=$((30 + cycle * 7)); nw=$((1100 + cycle * 17)); nh=$((760 + cycle * 9))
    xdotool windowsize $w $nw $nh windowmove $w $nx $ny 2>/dev/null; sleep 1
    ev "cycle $cycle moved to $nx,$ny size $nw x $nh: $(xdotool getwindowgeometry $w | tr '\n' ' ')"
    ask_to_close $w
    ev "cycle $cycle exit question window: ${q:-none}; $close_note"
    DISPLAY=:$d import -window root $OUT/exit-$cycle.png 2>/dev/null
    [ -n "$q" ] && xdotool windowactivate --sync $q key Return 2>/dev/null
    for _ in $(seq 20); do kill -0 $cpid 2>/dev/null || break; sleep 0.5; done
  fi
  sleep 2
  ev "cycle $cycle after end: left running: $(for p in $(ours); do echo -n "$(kind $p):$p "; done); layout $(layout)"
  ls -la $HOME_DIR > $OUT/folder-$cycle.txt; ls -la /tmp | grep -v bash_ > $OUT/tmp-$cycle.txt
done
ev "soak done"

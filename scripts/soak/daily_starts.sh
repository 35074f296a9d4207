#!/usr/bin/env bash
# A day of starts of a large desk: starts the client of a program folder at the default pace on a
# virtual display, again and again, as a user who restarts it many times a day, and records for
# each start: seconds to the main window and to the start-up's last log line, what the start-up
# backup wrote (files and bytes in backup/, news.bak) and how long it took, the client's and the
# collector's CPU and bytes written, their memory, the free space of the disk, and how long the
# exit took (from the answer to the exit question to the client's end) and what it left in backup/.
#   scripts/soak/daily_starts.sh FOLDER STARTS [SECONDS_PER_START=90]
# FOLDER is a program folder (a dist/ copy with a large news.mdb); never the benchmarks' shared
# files. One line per start goes to FOLDER.out/starts.tsv, the events to FOLDER.out/events.log.
# Needs Xvfb, openbox and xdotool.
set -uo pipefail
HOME_DIR=$(cd "$1" && pwd)
starts=${2:-10}; secs=${3:-90}
OUT=$HOME_DIR.out; RUN=$OUT/run
mkdir -p $OUT $RUN; chmod 700 $RUN
EVENTS=$OUT/events.log; TSV=$OUT/starts.tsv
ev() { echo "$(date -u +%H:%M:%S) $*" | tee -a $EVENTS; }

. "$(dirname "$0")/display.sh"
start_display 611
trap 'kill $wmpid $xpid 2>/dev/null' EXIT

ours() { grep -l -z "NEWSDESK_HOME=$HOME_DIR" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3; }
exe_of() { basename "$(readlink /proc/$1/exe 2>/dev/null)"; }
pid_of() { for p in $(ours); do [ "$(exe_of $p)" = "$1" ] && { echo $p; return; }; done; }
cpu_ms() { awk -v hz=$(getconf CLK_TCK) '{printf "%d", ($14+$15)*1000/hz}' /proc/${1:-0}/stat 2>/dev/null || echo 0; }
wbytes() { local b; b=$(awk '/^write_bytes/{print $2}' /proc/${1:-0}/io 2>/dev/null); echo ${b:-0}; }
rss_mb() { awk '/VmRSS/{printf "%d", $2/1024}' /proc/${1:-0}/status 2>/dev/null || echo 0; }
backups() { ls -l --time-style=+%T $HOME_DIR/backup 2>/dev/null | awk 'NR>1{printf "%s:%dMB@%s ", $7, $5/1048576, $6}'; }
busy_backup() { ls $HOME_DIR/backup 2>/dev/null | grep -E '\.(new|tmp)$' | head -1; }
mainwin() { xdotool search --onlyvisible --name 'Vesko' 2>/dev/null | head -1; }
ms() { date +%s%3N; }

[ -s $TSV ] || echo -e "start\twindow_s\tready_s\tbackup_s\tclient_cpu_ms\tclient_write_MB\tclient_rss_MB\tcollector_cpu_ms\tcollector_write_MB\tcollector_rss_MB\tbackup_dir_MB\tnews_bak_links\tfree_GB\tload\texit_s\tleft_in_backup" > $TSV
for n in $(seq 1 $starts); do
  ev "start $n: backups before: $(backups)"
  rm -f $HOME_DIR/cust.log  # the client deletes it too, but only once it runs
  t0=$(ms)
  (cd $HOME_DIR && NEWSDESK_HOME=$HOME_DIR XDG_RUNTIME_DIR=$RUN QTWEBENGINE_DISABLE_SANDBOX=1 exec nice ./newsdesk >>$OUT/client-output.txt 2>&1) &
  cpid=$!
  win=""; ready=""; backup=""; sawbusy=0
  while [ $(( $(ms) - t0 )) -lt $((secs * 1000)) ]; do
    [ -z "$win" ] && [ -n "$(mainwin)" ] && win=$(( $(ms) - t0 ))
    [ -z "$ready" ] && grep -q "启动采集程序:" <(iconv -f GB18030 -t UTF-8 $HOME_DIR/cust.log 2>/dev/null) && ready=$(( $(ms) - t0 ))
    if [ -z "$backup" ]; then
      if [ -n "$(busy_backup)" ]; then sawbusy=1; elif [ $sawbusy = 1 ]; then backup=$(( $(ms) - t0 )); fi
    fi
    sleep 0.2
  done
  c=$(pid_of newsdesk); g=$(pid_of gleanery)
  row="$n\t$(awk "BEGIN{print ${win:-0}/1000}")\t$(awk "BEGIN{print ${ready:-0}/1000}")\t$( [ -n "$backup" ] && awk "BEGIN{print $backup/1000}" || echo none)"
  row+="\t$(cpu_ms $c)\t$(( $(wbytes $c) / 1048576 ))\t$(rss_mb $c)\t$(cpu_ms $g)\t$(( $(wbytes $g) / 1048576 ))\t$(rss_mb $g)"
  row+="\t$(du -sm $HOME_DIR/backup 2>/dev/null | cut -f1)\t$(stat -c %h $HOME_DIR/news.bak 2>/dev/null || echo 0)"
  row+="\t$(df -BG --output=avail $HOME_DIR | tail -1 | tr -d ' G')\t$(cut -d' ' -f1-3 /proc/loadavg)"
  ev "start $n: window ${win:-none} ms, ready ${ready:-none} ms, backup ${backup:-none} ms; after: $(backups)"
  w=$(mainwin); q=""
  if [ -n "$w" ]; then
    ask_to_close $w
    [ -z "$q" ] && ev "start $n: no exit question: $close_note"
    [ -n "$q" ] && xdotool windowactivate --sync $q key Return 2>/dev/null
  fi
  t1=$(ms)
  for _ in $(seq 200); do kill -0 $cpid 2>/dev/null || break; sleep 0.05; done
  row+="\t$(awk "BEGIN{print ($(ms) - $t1)/1000}")\t$(busy_backup)"
  echo -e "$row" >> $TSV
  kill -0 $cpid 2>/dev/null && { ev "start $n: client did not end, killed"; kill -9 $cpid; }
  sleep 2
  for p in $(ours); do ev "start $n: left running $(exe_of $p) $p, ended"; kill $p 2>/dev/null; done
  sleep 1
done
ev "done"
column -t -s $'\t' $TSV

#!/usr/bin/env bash
# A long run of a team's desk on one server (laid out by team_prepare.sh): the clients of
# members a, b and c on a virtual display at the default pace, a's and b's clients each
# starting their folder's collector, for MINUTES minutes in cycles of CYCLE seconds. In each
# cycle member c edits keywords and categories as its keyword window does (and reads items),
# and one of these happens in turn: b's collector is killed (kill -9) and started again by
# hand a little later; a's client is closed through its window and the exit question and
# started again (its collector with it); b's client is killed and started again.
# Every 30 s it samples into $W/out/samples.tsv: per process memory, CPU and server
# connections; on the server the items, the unread items, items stored twice, kept counts
# that differ from the items, claims and their holders (also those of ended sessions), the
# server's connections and the largest tables. Each member's logs are kept before every
# restart ($W/out/logs/), a screenshot of every member's window at each cycle's end.
#   scripts/soak/team_prepare.sh; SOAK_DIR=$W REAL_FIXTURES=<repo>/../shared/fixtures/real/ python3 scripts/soak/site.py &
#   scripts/soak/team_soak.sh MINUTES [CYCLE=240]
# The client ends every client of its user at its exit (all copies on the machine): a member
# whose client went so is started again at the next sample.
# Needs Xvfb, openbox, xdotool, imagemagick and psql.
set -uo pipefail
W=${SOAK_DIR:-/tmp/team-soak}
minutes=${1:-30}; cycle_len=${2:-240}
OUT=$W/out
mkdir -p $OUT/logs $OUT/shots
CI=$(cat $W/conninfo)
SAMPLES=$OUT/samples.tsv
EVENTS=$OUT/events.log
ev() { echo "$(date -u +%H:%M:%S) $*" | tee -a $EVENTS; }
q() { psql -Atq -F' ' "$CI" -c "$1" 2>&1 | tr '\n' ';'; }

. "$(dirname "$0")/display.sh"
start_display 611
ev "display :$d xvfb $xpid openbox $wmpid; server $CI"

procs() {  # pids of member $1's programs (or of every member without $1)
  grep -l -z "NEWSDESK_HOME=$W/${1:-}" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3
}
kind() {
  case "$(readlink /proc/$1/exe 2>/dev/null)" in *newsdesk) echo newsdesk ;; *gleanery) echo gleanery ;;
    *QtWebEngineProcess*) echo webengine ;; *) echo other ;; esac
}
member_of() { tr '\0' '\n' < /proc/$1/environ 2>/dev/null | sed -n "s#^NEWSDESK_HOME=$W/##p"; }
pid_of() { for p in $(procs $1); do [ "$(kind $p)" = "$2" ] && echo $p; done | head -1; }
cleanup() {
  for p in $(procs); do kill -9 $p 2>/dev/null; done
  kill $wmpid $xpid 2>/dev/null
}
trap cleanup EXIT

keep_logs() {  # member, why: the programs write their logs anew at each start
  local t; t=$(date -u +%H%M%S)
  for f in $W/$1/*.log; do [ -e "$f" ] && cp "$f" "$OUT/logs/$1-$t-$2-$(basename $f)"; done
}
start_client() {
  mkdir -p $W/run-$1; chmod 700 $W/run-$1
  (cd $W/$1 && NEWSDESK_HOME=$W/$1 XDG_RUNTIME_DIR=$W/run-$1 QTWEBENGINE_DISABLE_SANDBOX=1 exec ./newsdesk >>$OUT/client-$1.txt 2>&1) &
  local t0; t0=$(date +%s)
  for _ in $(seq 90); do w=$(xdotool search --all --onlyvisible --pid $! --name 'Vesko' 2>/dev/null | head -1); [ -n "$w" ] && break; sleep 1; done
  ev "member $1: client $! started, window ${w:-NONE} after $(( $(date +%s) - t0 )) s"
}
start_collector() {
  (cd $W/$1 && NEWSDESK_HOME=$W/$1 exec setsid ./gleanery >>$OUT/collector-$1.txt 2>&1 &)
  sleep 1; ev "member $1: collector started by hand: $(pid_of $1 gleanery)"
}
close_client() {  # through its window's close and the exit question, as a user does
  local c w qw; c=$(pid_of $1 newsdesk)
  w=$(xdotool search --all --onlyvisible --pid $c --name 'Vesko' 2>/dev/null | head -1)
  ask_to_close $w $c; qw=$q
  [ -z "$qw" ] && ev "member $1: no exit question: $close_note"
  [ -n "$qw" ] && xdotool windowactivate --sync $qw key Return 2>/dev/null
  for _ in $(seq 30); do kill -0 $c 2>/dev/null || break; sleep 0.5; done
  ev "member $1: client $c closed (question ${qw:-NONE}); still running: $(for p in $(procs $1); do echo -n "$(kind $p):$p "; done)"
}
shoot() {
  local c w; c=$(pid_of $1 newsdesk); [ -z "$c" ] && return
  w=$(xdotool search --all --onlyvisible --pid $c --name 'Vesko' 2>/dev/null | head -1); [ -z "$w" ] && return
  xdotool windowraise $w 2>/dev/null; sleep 0.5
  import -window $w $OUT/shots/$1-$2.png 2>/dev/null
}

# What member c does in the keyword window and the pages, in turn (the window's own statements).
EDITS=(
  "insert into keystrings(keyword,clsid,isvalid,source) select '团队新词' || (select count(*) from keystrings), min(clsid), 1, '系统内置,默认' from clstab"
  "update keystrings set clsid=(select max(clsid) from clstab) where id=(select min(id) from keystrings)"
  "update clstab set cls=cls || '改' where clsid=(select min(clsid) from clstab)"
  "delete from keystrings where id=(select max(id) from keystrings where keyword like '团队新词%')"
  "update newstab set zt=1 where id in (select id from newstab where zt=0 order by id desc limit 40)"
  "update keystrings set isvalid=1-isvalid where id=(select min(id)+3 from keystrings)"
  "update keystrings set keyword=keyword || '甲' where id=(select min(id)+5 from keystrings)"
  "delete from newstab where id in (select id from newstab order by dtime limit 30)"
)

pgconns() {  # "pid=n ..." of every process with connections to the server's socket
  ss -xp 2>/dev/null | awk -v s="$W/pg/.s.PGSQL" '
    index($5, s) == 1 { want[$8] = 1; next }
    match($0, /pid=[0-9]+/) { own[$6] = substr($0, RSTART + 4, RLENGTH - 4) }
    END { for (i in want) if (i in own) n[own[i]]++; for (p in n) printf "%s=%d ", p, n[p] }'
}
sample() {
  local line="$(date -u +%H:%M:%S)\t$1" p k m pc
  pc=" $(pgconns)"
  for p in $(procs); do
    k=$(kind $p); [ "$k" = other ] && continue
    m=$(member_of $p)
    local conns; conns=$(echo "$pc" | grep -o " $p=[0-9]*" | cut -d= -f2)
    line+="\t$m.$k:$p:rss=$(awk '/VmRSS/{print $2}' /proc/$p/status 2>/dev/null)k:cpu=$(awk '{print $14+$15}' /proc/$p/stat 2>/dev/null)t:pg=${conns:-0}"
  done
  line+="\titems=$(q "select count(*), count(*) filter (where zt=0) from newstab")"
  line+="\ttwice=$(q "select count(*) from (select keyword,url from newstab group by keyword,url having count(*)>1) d")"
  line+="\tcountsdiff=$(q "select count(*) from (select keyword, newstype, sum(c) s from (select keyword, newstype, count(*) c from newstab group by 1,2 union all select keyword, newstype, -n from newstab_counts) u group by 1,2) d where s <> 0")"
  line+="\tclaims=$(q "select holder, count(*), count(*) filter (where not exists (select 1 from pg_stat_activity a where a.pid=c.backend)) from workclaims c where rotation<>'purge' group by holder")"
  line+="\tconns=$(q "select count(*), count(*) filter (where state='idle in transaction') from pg_stat_activity where datname='team' and backend_type='client backend'")"
  line+="\ttables=$(q "select relname||'='||pg_total_relation_size(relid)/1024||'k/'||n_live_tup||'/'||n_dead_tup from pg_stat_user_tables order by pg_total_relation_size(relid) desc limit 6")"
  echo -e "$line" >> $SAMPLES
}

for m in a b c; do start_client $m; done
end=$(( $(date +%s) + minutes * 60 ))
n=0
while [ $(date +%s) -lt $end ]; do
  n=$((n + 1)); t0=$(date +%s)
  ev "cycle $n start: items $(q "select count(*) from newstab")"
  edited=0; acted=0
  while [ $(( $(date +%s) - t0 )) -lt $cycle_len ] && [ $(date +%s) -lt $end ]; do
    sample $n
    for m in a b c; do
      [ -z "$(pid_of $m newsdesk)" ] && { ev "member $m: client not running (ended by another's exit?)"; keep_logs $m client-gone; start_client $m; }
    done
    el=$(( $(date +%s) - t0 ))
    if [ $edited = 0 ] && [ $el -ge 60 ]; then
      e=${EDITS[$(( (n - 1) % ${#EDITS[@]} ))]}
      ev "member c edits: $e -> $(q "$e")"; edited=1
    fi
    if [ $acted = 0 ] && [ $el -ge 120 ]; then
      acted=1
      case $(( n % 3 )) in
        1) g=$(pid_of b gleanery); ev "member b: kill -9 collector $g; claims then: $(q "select holder,rotation,thing from workclaims where rotation<>'purge'")"
           kill -9 $g 2>/dev/null; keep_logs b collector-killed; sleep 20; start_collector b ;;
        2) keep_logs a client-closed; close_client a; start_client a ;;
        0) c=$(pid_of b newsdesk); ev "member b: kill -9 client $c"; kill -9 $c 2>/dev/null; sleep 3
           keep_logs b client-killed; start_client b ;;
      esac
    fi
    sleep 30
  done
  for m in a b c; do shoot $m $n; done
  ev "cycle $n end: running $(for p in $(procs); do echo -n "$(member_of $p).$(kind $p):$p "; done)"
done
for m in a b c; do keep_logs $m end; done
sample end
for m in a b; do close_client $m; done
c=$(pid_of c newsdesk); kill -9 $c 2>/dev/null
sleep 15
ev "after the last exits: left running $(procs | tr '\n' ' '); claims $(q "select holder,rotation,thing,backend from workclaims where rotation<>'purge'"); connections $(q "select count(*) from pg_stat_activity where datname='team' and backend_type='client backend'")"
ev "team soak done"

#!/usr/bin/env bash
# How often autovacuum should visit a busy team table: for each threshold, a writer
# stores new items and a reader marks the newest unread ones seen (as a page does:
# its unread rows deleted, zt set), while the walks of a mixed category's two columns
# are explained every 20 s (heap fetches of the time-index walks: the pages the
# server's visibility map no longer shows all-visible). The autovacuum runs of the
# phase (CPU, WAL, index scans) are read from the server's log afterwards.
#   scripts/soak/vacuum_sweep.sh CONNINFO SERVER_LOG [SECONDS=240] [THRESHOLDS="1000 2500 5000 10000 default"] [MORE]
# MORE: further table settings given with each threshold, e.g. "vacuum_index_cleanup=on".
# Run on a throwaway cluster holding the benchmark's items (bench_pages_bench
# --server fills one) with log_autovacuum_min_duration=0; it stores items and marks
# items seen. The cluster's autovacuum_naptime should be short (10s) so that the
# threshold, not the nap, decides when a table is visited.
set -euo pipefail
CI=$1
LOG=$2
SECONDS_PER=${3:-240}
THRESHOLDS=${4:-"1000 2500 5000 10000 default"}
MORE=${5:+, $5}
NOW="timestamp '2026-12-01 12:00:00'"
walk() {  # the time-index walk of one column of category 3, with its kinds
  psql "$CI" -Atq -c "set jit=off" -c "explain (analyze, buffers, costs off) select walk.id from newstab as walk where
    coalesce(walk.keyword in (select keyword from keystrings where clsid = 3), false) and $1 and dtime > $NOW - 15*interval '1 day'
    order by walk.dtime desc nulls last, walk.id desc nulls last limit 200" | grep -m1 -o "Heap Fetches: [0-9]*" | grep -o "[0-9]*"
}
tick() {  # 50 new items, the 50 newest unread items seen
  psql "$CI" -q -v ON_ERROR_STOP=1 <<SQL
begin;
insert into newstab(keyid,keyword,title,bt,dtime,nrzy,url,source,cjdate,nr,zt,newstype,userdefine)
  select keyid,keyword,title,bt,$NOW - interval '1 minute' - random()*interval '2 hours',nrzy,url||'#'||md5(random()::text),
         source,cjdate,nr,0,newstype,userdefine
  from newstab where id in (select (random()*990000)::int+1 from generate_series(1,50));
create temp table seen on commit drop as select itemid from newsunread where reader='desk' order by dtime desc limit 50;
delete from newsunread where reader='desk' and itemid in (select itemid from seen);
update newstab set zt=1 where zt=0 and id in (select itemid from seen);
commit;
SQL
}
for t in $THRESHOLDS; do
  for table in newstab newsunread; do
    if [ "$t" = default ]; then
      psql "$CI" -qc "alter table $table reset (autovacuum_vacuum_threshold, autovacuum_vacuum_scale_factor, autovacuum_vacuum_insert_threshold, autovacuum_vacuum_insert_scale_factor, vacuum_index_cleanup)"
    else
      psql "$CI" -qc "alter table $table set (autovacuum_vacuum_threshold=$t, autovacuum_vacuum_scale_factor=0, autovacuum_vacuum_insert_threshold=$t, autovacuum_vacuum_insert_scale_factor=0$MORE)"
    fi
  done
  psql "$CI" -qc "vacuum newstab" -c "vacuum newsunread"
  from=$(wc -l < "$LOG")
  start=$(date +%s); ticks=0; news=(); web=()
  while [ $(( $(date +%s) - start )) -lt "$SECONDS_PER" ]; do
    tick; ticks=$((ticks + 1))
    if [ $((ticks % 10)) -eq 0 ]; then
      news+=("$(walk "newstype='新闻'")"); web+=("$(walk "newstype in ('论坛','贴吧','博客','微信') and newstype<>'新闻'")")
    fi
    sleep 1
  done
  sleep 12  # the last nap's visit
  vm=$(psql "$CI" -Atc "select all_visible||'/'||(select relpages from pg_class where relname='newstab') from pg_visibility_map_summary('newstab')")
  echo "== threshold $t${MORE}: $ticks ticks in ${SECONDS_PER}s ($((ticks * 50)) items stored, $((ticks * 50)) marked seen); all-visible pages at the end $vm"
  echo "   heap fetches every 10 ticks, news walk: ${news[*]}"
  echo "   heap fetches every 10 ticks, web walk:  ${web[*]}"
  tail -n +"$((from + 1))" "$LOG" | awk '
    /automatic vacuum of table/ { match($0, /table "[^"]*"/); tbl = substr($0, RSTART + 7, RLENGTH - 8); n[tbl]++;
                                  if ($0 ~ /index scans: [1-9]/) ix[tbl]++ }
    /automatic analyze of table/ { match($0, /table "[^"]*"/); tbl = "analyze of " substr($0, RSTART + 7, RLENGTH - 8); n[tbl]++ }
    /system usage: CPU/ { for (i = 1; i <= NF; i++) { if ($i == "user:") cpu[tbl] += $(i + 1); if ($i == "system:") cpu[tbl] += $(i + 1);
                                                        if ($i == "elapsed:") el[tbl] += $(i + 1) } }
    /WAL usage/ { for (i = 1; i <= NF; i++) if ($i == "bytes") wal[tbl] += $(i - 1) }
    END { for (x in n) printf "   %s: %d runs (%d with index scans), CPU %.2f s, elapsed %.1f s, WAL %.1f MB\n",
                                  x, n[x], ix[x], cpu[x], el[x], wal[x] / 1048576 }'
done

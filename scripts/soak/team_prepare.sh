#!/usr/bin/env bash
# Lays out a team's desk for a long run on one PostgreSQL server: a throwaway cluster
# (initdb/pg_ctl as nobody, a socket in its folder only), the benchmarks' filled file of
# 100,000 items moved onto it by the same code as 系统 → "迁移到服务器…" and then made a
# used archive (items moved to the last 30 days, a few hundred unread, every keyword also
# reading the group "默认" whose sources and subscribed pages are the loopback site of
# site.py), and one program folder per member (dist/ copied, news.ini naming the server,
# every search service host a closed loopback port). Members a and b collect; member c
# only reads and edits (its folder's collector is a stub that ends at once).
#   scripts/soak/team_prepare.sh [FOLDER=/tmp/team-soak]
# Needs build/bench/bench_migration_bench, build/bench/bench_store_bench, dist/, psql.
set -euo pipefail
cd "$(dirname "$0")/../.."
REPO=$PWD
W=${1:-/tmp/team-soak}
PGBIN=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
filled=/tmp/newsdesk-bench-100000.mdb
if [ ! -e $filled ]; then
  NEWSDESK_PACE=0 build/bench/bench_store_bench --items 100000 >/dev/null 2>&1 &
  bench=$!
  while [ ! -e $filled ]; do sleep 2; done
  kill $bench 2>/dev/null || true; wait $bench 2>/dev/null || true
fi
[ -d $W/pg/data ] && runuser -u nobody -- $PGBIN/pg_ctl -D $W/pg/data -m immediate stop >/dev/null 2>&1 || true
rm -rf $W; mkdir -p $W/pg
chown nobody $W/pg
port=$((41000 + $$ % 9000))
runuser -u nobody -- $PGBIN/initdb -D $W/pg/data -U desk -E UTF8 --locale=C.UTF-8 -A trust >$W/pg/initdb.log 2>&1
# the server's own defaults but fsync (a soak looks for faults of the programs, not of the disk)
runuser -u nobody -- $PGBIN/pg_ctl -D $W/pg/data -o "-p $port -k $W/pg -c listen_addresses= -c max_connections=100 -c fsync=off -c log_min_duration_statement=2000" \
  -l $W/pg/server.log -w -t 60 start >/dev/null
echo "$PGBIN/pg_ctl -D $W/pg/data" > $W/pg/ctl
CI="host=$W/pg port=$port user=desk dbname=team"
echo "$CI" > $W/conninfo
psql -q "host=$W/pg port=$port user=desk dbname=postgres" -c "create database team"
build/bench/bench_migration_bench --items 100000 --server="$CI" > $W/migration.txt
psql -q -v ON_ERROR_STOP=1 "$CI" <<SQL
begin;
update newstab set dtime = dtime + (select date_trunc('second', localtimestamp - max(dtime)) from newstab);
update blogstab set dtime = dtime + (select date_trunc('second', localtimestamp - max(dtime)) from blogstab);
update newstab set cjdate = date_trunc('day', dtime);
update newstab set zt = 1 where zt = 0 and (dtime < localtimestamp - interval '2 days' or id % 15 <> 0);
update blogstab set zt = 1 where zt = 0 and dtime < localtimestamp - interval '2 days';
\i $REPO/scripts/soak/test_site.sql
commit;
vacuum analyze;
SQL
for m in a b c; do
  mkdir -p $W/$m; cp -r dist/. $W/$m/
  # dist's news.ini ends with its (empty) [hosts] section
  { for k in 36NS BDNS PGNS SOBA SINABLOG SOGOUBLOG TYBBS BDTB ZOSO BINNS BDWB PGWB ZOSOWB TICKER STOCKTICKER HQ; do echo "$k=http://127.0.0.1:9"; done
    echo; echo "[store]"; echo "server=$CI"; } >> $W/$m/news.ini
  rm -f $W/$m/news.mdb
done
printf '#!/bin/sh\n# this member reads and edits only\nexit 0\n' > $W/c/gleanery; chmod +x $W/c/gleanery
echo "team desk: $W ($(psql -Atq "$CI" -c 'select count(*) from newstab') items on $CI)"

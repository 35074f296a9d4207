#!/usr/bin/env bash
# Lays out a used program folder for a long run of the desk (run.sh's client at the default
# pace), from dist/ and the benchmarks' filled file of 100,000 items (200 keywords in 20
# categories): the items moved to the last 30 days, a few hundred of them unread, every keyword
# also reading the group "默认", whose sources and the two subscribed pages are the loopback
# site of site.py; every search service host a closed loopback port.
#   scripts/soak/prepare.sh [FOLDER=/tmp/desk-soak]
# Needs build/bench/bench_store_bench (it makes /tmp/newsdesk-bench-100000.mdb once) and sqlite3.
set -euo pipefail
cd "$(dirname "$0")/../.."
REPO=$PWD
W=${1:-/tmp/desk-soak}
filled=/tmp/newsdesk-bench-100000.mdb
if [ ! -e $filled ]; then
  NEWSDESK_PACE=0 build/bench/bench_store_bench --items 100000 >/dev/null 2>&1 &
  bench=$!
  while [ ! -e $filled ]; do sleep 2; done
  kill $bench 2>/dev/null || true; wait $bench 2>/dev/null || true
fi
rm -rf "$W/home"; mkdir -p "$W/home"; cp -r dist/. "$W/home/"
sqlite3 $filled "PRAGMA wal_checkpoint(TRUNCATE)" >/dev/null
cp $filled "$W/home/news.mdb"
cd "$W/home"
# The full-text index and the kept counts need the programs' own tokenizer: they go (the
# client's schema upgrade makes them again, as for a file of an older build) before the
# dates move.
sqlite3 news.mdb "PRAGMA writable_schema=ON;
delete from sqlite_master where name like 'newstab_fts%' or name like 'blogstab_fts%' or name like '%_counts%'
  or (type='trigger' and (name like '%fts%' or name like '%counts%'));
PRAGMA writable_schema=OFF;"
sqlite3 news.mdb "VACUUM"
sqlite3 -bail news.mdb <<SQL
begin;
update newstab set dtime=datetime(dtime,'+'||(julianday('now')-julianday((select max(dtime) from newstab)))||' days');
update blogstab set dtime=datetime(dtime,'+'||(julianday('now')-julianday((select max(dtime) from blogstab)))||' days');
update newstab set cjdate=date(dtime)||' 00:00:00';
update newstab set zt=1 where zt=0 and (dtime < datetime('now','-2 days') or id%15<>0);
update blogstab set zt=1 where zt=0 and dtime < datetime('now','-2 days');
.read $REPO/scripts/soak/test_site.sql
commit;
SQL
{ echo; for k in 36NS BDNS PGNS SOBA SINABLOG SOGOUBLOG TYBBS BDTB ZOSO BINNS BDWB PGWB ZOSOWB TICKER STOCKTICKER HQ; do echo "$k=http://127.0.0.1:9"; done; } >> news.ini
echo "used folder: $W/home ($(sqlite3 news.mdb 'select count(*) from newstab') items)"

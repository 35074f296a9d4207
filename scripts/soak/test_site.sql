-- The loopback test site of site.py as a used desk's sources: every keyword also reads
-- the group "默认", whose sources and the two subscribed pages are on the site; collect
-- every 5 minutes, keep 30 days. Plain SQL both stores read (prepare.sh: sqlite3 .read,
-- team_prepare.sh: psql \i), inside their own transaction.
update keystrings set source='系统内置,默认';
delete from websource; delete from orderpage; delete from ordertop;
insert into ordertop(id,topname,iord) values(1,'网易订阅',1),(2,'本地站',2);
insert into orderpage(webname,website,topid,isvalid,cjfs) values
  ('网易新闻','http://127.0.0.34:8931/list/163',1,1,'极速采集'),('本地新闻列表','http://127.0.0.35:8931/list/7',2,1,'快速采集');
insert into websource(webname,website,newstype,idepth,groupname,isvalid) values
  ('本地源一','http://127.0.0.31:8931/feed/1.xml','新闻',1,'默认',1),('本地源二','http://127.0.0.32:8931/feed/2.xml','新闻',1,'默认',1),
  ('本地站点','http://127.0.0.33:8931/','新闻',1,'默认',1),('喷嚏RSS','http://127.0.0.32:8931/real/g01_rss2_zh_utf8_dapenti.xml','新闻',1,'默认',1);
update sysset set days=30, cjjg=5;

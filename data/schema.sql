-- The tables of news.mdb in their first layout, written in the programs' own SQL
-- dialect. The database maker runs this file, then the schema upgrade (which adds
-- every later table, column, view and index, exactly as it does for an old file),
-- then starter_rows.sql. So a new file and an upgraded old one have one layout.

create table clstab(clsid int identity(1,1) primary key, cls nvarchar(255));

create table keystrings(id int identity(1,1) primary key, keyword nvarchar(255), clsid int, isvalid bit,
  source nvarchar(255));

create table newstab(id int identity(1,1) primary key, keyid int, keyword nvarchar(255), title nvarchar(255),
  dtime datetime, nrzy memo, url nvarchar(255), source nvarchar(255), cjdate datetime, nr memo,
  zt int default 0, tzid int, tzkey nvarchar(255));
create index surl1 on newstab(url);

create table blogstab(id int identity(1,1) primary key, keyid int, title nvarchar(255), dtime datetime,
  nrzy memo, url nvarchar(255), source nvarchar(255), cjdate datetime, zt int default 0);

create table weblink(id int identity(1,1) primary key, webname nvarchar(255), website nvarchar(255));

create table stockview(id int identity(1,1) primary key, hqweb nvarchar(100), hqsite nvarchar(255));

create table sysset(autorefreshtime int, clshomenum int, clsnum int, webopenstyle nvarchar(100), simnum int,
  newinfo nvarchar(100), jysoft nvarchar(255), stockweb nvarchar(100), wbuser nvarchar(100), wbpwd nvarchar(100));
-- The settings table's one row; the upgrade writes the values of the columns it adds.
insert into sysset(autorefreshtime) values(180);

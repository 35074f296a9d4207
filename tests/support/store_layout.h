#pragma once
// What store tests compare: the layout of a database, and the first layout of an
// old database (the first tables only, some of them older still) with a few rows.
#include <map>
#include <set>
#include <string>

class Connection;

// Every table and view with its column names, and the index names, all lower case.
std::map<std::string, std::set<std::string>> StoreLayout(Connection& db);

// The statements (UTF-8) that make an old database.
inline const char* const kOldLayout[] = {
    "create table clstab(clsid int identity(1,1) primary key, cls nvarchar(255))",
    "create table keystrings(id int identity(1,1) primary key, keyword nvarchar(255), clsid int, isvalid "
    "bit, source nvarchar(255))",
    "create table newstab(id int identity(1,1) primary key, keyid int, keyword nvarchar(255), title "
    "nvarchar(255), dtime datetime, nrzy memo, url nvarchar(255), source nvarchar(255), cjdate datetime, nr "
    "memo, zt int default 0, tzid int, tzkey nvarchar(255))",
    "create table blogstab(id int identity(1,1) primary key, keyid int, title nvarchar(255), dtime "
    "datetime, nrzy memo, url nvarchar(255), source nvarchar(255), cjdate datetime, zt int default 0)",
    "create table weblink(id int identity(1,1) primary key, webname nvarchar(255), website nvarchar(255))",
    "create table stockview(id int identity(1,1) primary key, hqweb nvarchar(100), hqsite nvarchar(255))",
    "create table sysset(autorefreshtime int, clshomenum int, clsnum int, webopenstyle nvarchar(100), simnum "
    "int, newinfo nvarchar(100), jysoft nvarchar(255), stockweb nvarchar(100), wbuser nvarchar(100), wbpwd "
    "nvarchar(100))",
    "insert into sysset(clshomenum) values(10)",
    "insert into clstab(cls) values('一')",
    "insert into clstab(cls) values('二')",
    "insert into keystrings(keyword,clsid,isvalid,source) values('苹果',2,true,'全部')",
    "insert into newstab(keyword,title,dtime,url,zt) values('苹果','旧的',#2013-09-01#,'http://o/1',0)",
};

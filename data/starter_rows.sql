-- The rows a new news.mdb ships with (after the schema upgrade has run).

-- Product defaults of the settings row.
update sysset set autorefreshtime=180, clshomenum=10, clsnum=200, webopenstyle='系统内部', simnum=75,
  newinfo='打开', jysoft='', stockweb='新浪财经', wbuser='模糊匹配', wbpwd='全文匹配',
  newstyle='自动弹窗', bk0='不限网站', st0=2, st1=1, explorer='',
  bleft=0, btop=0, bwidth=800, bheight=700;

-- Stock-quote sites offered in the settings.
insert into stockview(hqweb,hqsite) values('新浪财经','http://finance.sina.com.cn/stock/');
insert into stockview(hqweb,hqsite) values('东方财富','http://quote.eastmoney.com/center/');
insert into stockview(hqweb,hqsite) values('和讯股票','http://stock.hexun.com/');
insert into stockview(hqweb,hqsite) values('同花顺','http://www.10jqka.com.cn/');

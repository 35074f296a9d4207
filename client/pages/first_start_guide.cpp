#include "client/pages/first_start_guide.h"

#include "client/pages/page_frame.h"
#include "common/core/gbk.h"

void WriteFirstStartGuide(PageText& page, Connection& db) {
  if (CountOrZero(db, "select count(1) as tot from keystrings") > 0) return;
  page << "<DIV class=guide>";
  page << "<H3>开始使用</H3>"_gbk;
  page << "<OL>";
  page << "<LI>先建一个分类栏目，再在栏目里添加要关注的关键词："_gbk
          "<a href=\"WINDOW:categories\" target=_blank>管理分类栏目</a>　"_gbk
          "<a href=\"WINDOW:keywords\" target=_blank>管理关键词</a></LI>"_gbk;
  page << "<LI>除了系统内置的搜索，还可以添加自己的信息源网站，或订阅关心的网页："_gbk
          "<a href=\"WINDOW:sources\" target=_blank>管理信息源</a>　"_gbk
          "<a href=\"WINDOW:subscriptions\" target=_blank>订阅网页管理</a></LI>"_gbk;
  page << "<LI>有了关键词，采集程序就在后台开始采集。新采集到的信息条数显示在窗口下方的状态栏里；"
          "右键点击托盘里的采集程序图标，选“查看采集进程”，可以看到每条采集线路的进度。</LI>"_gbk;
  page << "<LI>采集到信息后，双击左边关键词树里的栏目或关键词，就能看到它们的新闻。</LI>"_gbk;
  page << "</OL></DIV>";
}

void WriteNoSubscriptionsGuide(PageText& page, Connection& db) {
  if (CountOrZero(db, "select count(1) as tot from orderpage") > 0) return;
  page << "<DIV class=guide>";
  page << "<H3>还没有订阅网页</H3>"_gbk;
  page << "<OL>";
  page << "<LI>订阅一个网页后，采集程序会定时查看它，把新出现的文章按栏目列在这里。</LI>"_gbk;
  page << "<LI>先建一个订阅栏目，再把要关注的网页（也可以是RSS订阅源）加进去："_gbk
          "<a href=\"WINDOW:subscriptions\" target=_blank>订阅网页管理</a></LI>"_gbk;
  page << "</OL></DIV>";
}

// The list pages: the forum-style news list (ansxx.htm) and the subscription pages
// (order.htm), one row per item under a shared frame.
#include "client/pages/first_start_guide.h"
#include "client/pages/html_sanitiser.h"
#include "client/pages/item_rows.h"
#include "client/pages/page_frame.h"
#include "client/pages/page_state.h"
#include "client/pages/paging.h"
#include "client/pages/portal_page.h"
#include "client/pages/title_fit.h"
#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/seen_state.h"
#include "common/text/markup.h"

namespace {
std::string Num(int n) { return std::to_string(n); }

const char* const kCountPrefix = "select count(1) as tot";

// `guideFrom`: the overview's database, for the first-start guide above the list.
void WriteListTop(PageText& page, const PageSettings& s, bool subscription, const std::string& caption, int count,
                  const std::string& titleCell, Connection* guideFrom = nullptr) {
  WriteListHead(page, s, subscription);
  WriteBanner(page, s);
  WriteTitleStrip(page);
  WriteCountLine(page, s, caption, count, 630);
  page << "</DIV></DIV> <br>";
  if (guideFrom) WriteFirstStartGuide(page, *guideFrom);
  page << "<DIV class=container align=center> <DIV style=\"MARGIN-TOP: 2px !important\" class=\"allPosts allPosts2\">"
       << "<DIV class=posts_tit>" << "<P class=cel_01>&nbsp;</P>" << titleCell << "<P class=cel_04>&nbsp;</P> "
       << "<P class=cel_03>&nbsp;</P>" << "<P class=cel_09>&nbsp; </P>" << " </DIV><DIV class=posts_list>";
}

void WriteListBottom(PageText& page, const PageState& state) {
  page << "</DIV></DIV> " << "<DIV class=posts_tit>";
  page << "<P align=center > 第"_gbk + Num(state.page) + "/" + Num(state.pageCount) +
              "页　<a href=\"FIRST:1\" target=_blank><font color=green>首页</font></a>　"
              "<a href=\"PRIOR:1\" target=_blank><font color=green>上一页</font></a>　"
              "<a href=\"NEXT:1\" target=_blank><font color=green>下一页</font></a>　"
              "<a href=\"LAST:1\" target=_blank><font color=green>尾页</font></a> </P>"_gbk;
  page << "<P class=cel_04>&nbsp;</P> " << "<P class=cel_03>&nbsp;</P>" << "<P class=cel_09>&nbsp; </P>" << " </DIV>"
       << "  <br><br> </BODY></HTML>  ";
}

// The item query of a list page from its count query: page 1, a page beyond the
// list, or the nested form with the remainder on the last page.
std::string ListItemQuery(const std::string& countSql, const std::string& columns, const std::string& emptyQuery,
                          const PageState& state, const PageSettings& s, int count) {
  PagedQuery q;
  q.columns = columns;
  q.from = countSql.substr(std::string(kCountPrefix).size());
  q.emptyQuery = emptyQuery;
  q.count = count;
  q.page = state.page;
  q.pageSize = s.clsnum;
  return PageQuery(q);
}

// Stores the page count of a list page.
void SetListPageCount(PageState& state, PageResult& result, int count, int pageSize) {
  state.pageCount = PageCountOf(count, pageSize);
  result.pageCount = state.pageCount;
}

// The forum-style switch row: the current content's link opened and in red.
std::string ForumSwitchRow(const std::string& content) {
  struct Link {
    const char* href;
    std::string content;
    std::string caption;
  };
  const Link links[] = {{"BBS:ALL", "新闻网页"_gbk, "显示新闻和网页"_gbk},
                        {"BBS:NEW", "新闻"_gbk, "显示新闻"_gbk},
                        {"BBS:WEB", "网页"_gbk, "显示网页"_gbk}};
  std::string row = "<P  align=center><B>　"_gbk;
  for (int i = 0; i < 3; ++i) {
    const Link& l = links[i];
    const bool open = l.content == content;
    if (i > 0) row += "　　　"_gbk;
    row += std::string("<a href=\"") + l.href + "\" target=_blank><span style=\"vertical-align:middle;\"><img src=\"" +
           (open ? "folderopen.png" : "folderclose.png") + "\" border=0" + (i == 1 ? "  " : "") + "></span>";
    row += open ? "<font color=red>" + l.caption + "</font>" : l.caption;
    row += "</a>";
  }
  return row + "</B></P>";
}

std::string ForumCountQuery(Connection& db, const PageState& state, const PageSettings& s) {
  const std::string T = EnabledTypes(s), X = Q(state.name), F = db.Seen().PageFilter(state.filter, ItemTable::News);
  const bool news = state.forumContent == "新闻"_gbk, web = state.forumContent == "网页"_gbk;
  const std::string base = "select count(1) as tot from clsnewstab where ";
  switch (state.kind) {
    case PageKind::kOverview:
      if (news) return base + "newstype='新闻' and newstype in ("_gbk + T + ") " + F;
      if (web) return base + "newstype<>'新闻'  and newstype in ("_gbk + T + ") and newstype<>'微博' "_gbk + F;
      return base + " newstype<>'微博'  and newstype in ("_gbk + T + ")  " + F;
    case PageKind::kCategory:
      if (news) return base + "newstype='新闻'  and newstype in ("_gbk + T + ") and cls=" + X + "  " + F;
      if (web)
        return base + "newstype<>'新闻'  and newstype in ("_gbk + T + ") and newstype<>'微博'  and cls="_gbk + X + "  " + F;
      return base + " newstype<>'微博'  and newstype in ("_gbk + T + ") and cls=" + X + "  " + F;
    default:
      if (news) return base + "newstype='新闻'  and newstype in ("_gbk + T + ") and keyword=" + X + "  " + F;
      if (web)
        return base + "newstype<>'新闻'  and newstype in ("_gbk + T + ") and newstype<>'微博'  and keyword="_gbk + X +
               "  " + F;
      return base + "  newstype<>'微博'  and newstype in ("_gbk + T + ") and keyword=" + X + " " + F;
  }
}

std::string ForumCaption(const PageState& state) {
  const bool news = state.forumContent == "新闻"_gbk, web = state.forumContent == "网页"_gbk;
  if (state.kind == PageKind::kOverview) {
    return news ? "全部新闻当前信息数："_gbk : web ? "全部网页当前信息数："_gbk : "全部新闻网页当前信息数："_gbk;
  }
  return state.name + (news ? "当前新闻信息数："_gbk : web ? "当前网页信息数："_gbk : "当前新闻网页信息数："_gbk);
}

const char* const kPaddingSpan =
    " <SPAN style=\"PADDING-BOTTOM: 0px; PADDING-LEFT: 10px; PADDING-RIGHT: 10px; FONT-SIZE: 12px; PADDING-TOP: 0px\">";

std::string RowOpening(const ItemRow& item, const char* seenOpening) {
  return item.isNew ? "<DIV class=contens> <P class=cel_01><img src=\"new2.gif\" border=0></P> <P class=\"cel_02 \">"
                    : seenOpening;
}

std::string TitleLink(const ItemRow& item, const std::string& shownTitle) {
  const std::string tip = TooltipOf(item.title, item.url);
  return SafeHref(item.url) + "\" title=\"" + tip + "\"  target=_blank>" + shownTitle + "&nbsp;&nbsp; ";
}

void DrawForumRow(PageText& page, const ItemRow& item) {
  page << RowOpening(item, "<DIV class=contens> <P class=cel_01>&nbsp;</P> <P class=\"cel_02 \">");
  page << " <A href=\"" + TitleLink(item, FitTitle(CleanScrapedHtml(item.title), 0)) + "</A>  ";
  page << kPaddingSpan;
  page << "<SPAN class=cel02div>  </SPAN>  [<FONT color=red><B>" + EscapeHtml(item.keyword) +
              "; </B></FONT>  ] <SPAN class=gray>| </SPAN> <SPAN class=red2> </SPAN> </SPAN></P>";
  const std::string source = CleanScrapedHtml(StripTagsNbsp(item.source));
  const std::string tail = "</P><P class=cel_03>" + ItemTime(item) + "</P><P class=cel_09>" +
                           EscapeHtml(item.newstype) + "</P>";
  if (item.userdefine) {
    page << "<P class=\"cel_04  cloRed\"><font color=blue>" + source + "</font>" + tail;
  } else {
    page << "<P class=\"cel_04  cloRed\">" + source + tail;
  }
  page << " </DIV> ";
}

void DrawSubscriptionRow(PageText& page, const ItemRow& item) {
  page << RowOpening(item, "<DIV class=contens>  <P class=cel_01>&nbsp;</P> <P class=\"cel_02 \">");
  page << " <span style=\"vertical-align:middle;\"><img src=\"tridot.gif\" border=0></span><A href=\"" +
              TitleLink(item, CleanScrapedHtml(item.title)) + "</A>   ";
  page << kPaddingSpan;
  page << "<SPAN class=cel02div>  </SPAN>   <SPAN class=gray> </SPAN> <SPAN class=red2> </SPAN> </SPAN></P>";
  page << "<P class=\"cel_04  cloRed\"><a href=\"" + SafeHref(item.website) + "\" target=_blank>" +
              CleanScrapedHtml(StripTagsNbsp(item.source)) + "</a></P><P class=cel_03>" + ItemTime(item) +
              "</P><P class=cel_09>" + EscapeHtml(item.topname) + "</P>";
  page << " </DIV> ";
}
}  // namespace

PageResult BuildForumStylePage(Connection& db, PageState& state, const PageSettings& s) {
  PageResult result;
  result.busyCursor = true;
  result.pageCount = state.pageCount;
  const std::string countSql = ForumCountQuery(db, state, s);
  // No days window here: every stored item that matches. A failing count counts 0
  // and keeps the page count; a failing item query ends the rows.
  int count = 0;
  try {
    count = CountOf(db, countSql);
    SetListPageCount(state, result, count, s.clsnum);
  } catch (const StoreError&) {
  }
  std::vector<ItemRow> rows;
  try {
    rows = ReadItems(db, ListItemQuery(countSql, kItemColumns,
                                       std::string("select ") + kItemColumns + " from clsnewstab where 1=2", state, s,
                                       count));
  } catch (const StoreError&) {
  }
  PageText page;
  WriteListTop(page, s, false, ForumCaption(state), count, ForumSwitchRow(state.forumContent),
               state.kind == PageKind::kOverview ? &db : nullptr);
  for (const ItemRow& item : rows) {
    DrawForumRow(page, item);
    if (item.isNew) page.DrewNewItem(item.id);
  }
  WriteListBottom(page, state);
  SavePage(db, "ansxx.htm", page, result);
  return result;
}

PageResult BuildSubscriptionPage(Connection& db, PageState& state, const PageSettings& s) {
  PageResult result;
  result.busyCursor = true;
  result.pageCount = state.pageCount;
  return Guarded(result, [&](PageResult& r) {
    const std::string X = Q(state.name), F = db.Seen().PageFilter(state.filter, ItemTable::Subscription);
    std::string countSql, caption, titleCell;
    if (state.kind == PageKind::kSubscriptionColumn) {
      countSql = "select count(1) as tot from vworder where    topname=" + X + "  " + F;
    } else if (state.kind == PageKind::kSubscribedPage) {
      countSql = "select count(1) as tot from vworder where   webname=" + X + " " + F;
    } else {
      countSql = "select count(1) as tot from vworder where 1=1 " + F;
    }
    if (state.kind == PageKind::kAllSubscriptions) {
      caption = "全部订阅新闻："_gbk;
      titleCell =
          "<P  align=left><B><span style=\"vertical-align:middle;\"><img src=\"folderopen.png\" border=0></span><font "
          "color=red>全部订阅信息</font> </B></P>"_gbk;
    } else {
      caption = state.name + "当前订阅新闻："_gbk;
      titleCell = "<P  align=left><B>　 <span style=\"vertical-align:middle;\"><img src=\"folderopen.png\" "
                  "border=0></span><font color=red>"_gbk +
                  EscapeHtml(state.name) + "</font> </B></P>";
    }
    const int count = CountOf(db, countSql);
    SetListPageCount(state, r, count, s.clsnum);
    const std::vector<ItemRow> rows =
        ReadItems(db, ListItemQuery(countSql, "*", "select * from vworder where 1=2", state, s, count));
    PageText page;
    WriteListTop(page, s, true, caption, count, titleCell);
    if (state.kind == PageKind::kAllSubscriptions) WriteNoSubscriptionsGuide(page, db);
    for (const ItemRow& item : rows) {
      DrawSubscriptionRow(page, item);
      if (item.isNew) page.DrewNewSubscriptionItem(item.id);
    }
    WriteListBottom(page, state);
    SavePage(db, "order.htm", page, r);
  });
}

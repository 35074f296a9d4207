// The news pages (news.htm): the overview of all categories, one category and one keyword.
#include <algorithm>

#include "client/pages/first_start_guide.h"
#include "client/pages/news_blocks.h"
#include "client/pages/page_state.h"
#include "client/pages/paging.h"
#include "client/pages/portal_page.h"
#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/seen_state.h"

namespace {
const char* const kNewsFile = "news.htm";

std::string Num(int n) { return std::to_string(n); }

std::string TopItems(const PageSettings& s) {
  return "select top " + Num(s.clshomenum) + " " + kItemColumns + " from clsnewstab where ";
}

std::string EmptyItemQuery() { return std::string("select ") + kItemColumns + " from clsnewstab where 1=2"; }

// One paged column: its count query's conditions, its count and its page of items.
struct PagedColumn {
  std::string where;
  int count = 0;
};

PagedColumn CountColumn(Connection& db, const std::string& where) {
  return {where, CountOf(db, "select count(1) as tot from clsnewstab where " + where)};
}

std::vector<ItemRow> ColumnPage(Connection& db, const PageState& state, const PageSettings& s,
                                const PagedColumn& column, bool fullLastPage) {
  PagedQuery q;
  q.columns = kItemColumns;
  q.from = "from clsnewstab where " + column.where;
  q.emptyQuery = EmptyItemQuery();
  q.count = column.count;
  q.page = state.page;
  q.pageSize = s.clsnum;
  q.fullLastPage = fullLastPage;
  return ReadItems(db, PageQuery(q));
}

void FinishNewsPage(Connection& db, PageText& page, PageResult& result, bool paged, const PageState& state) {
  if (paged) {
    WritePaginationLine(page, state.page, state.pageCount);
  } else {
    WriteUnpagedLine(page);
  }
  WritePortalTail(page);
  SavePage(db, kNewsFile, page, result);
}

// The forum-style list shown in place of a news page; it offers the search switch.
PageResult ForumStyleInstead(Connection& db, PageState& state, const PageSettings& s) {
  PageResult forum = BuildForumStylePage(db, state, s);
  forum.showSearchSwitch = true;
  return forum;
}
}  // namespace

PageResult BuildOverviewPage(Connection& db, PageState& state, const PageSettings& s) {
  PageResult result = EnterPage(state, PageKind::kOverview, "");
  result.hidePaging = !s.forumStyle;
  if (s.forumStyle) return ForumStyleInstead(db, state, s);
  PageText page;
  const std::string D = Num(s.days), F = db.Seen().PageFilter(state.filter, ItemTable::News), T = EnabledTypes(s);
  // The count line counts the rows the blocks are drawn from.
  const int count = CountOrZero(db, "select count(1) as tot from clsnewstab where newstype in (" + T +
                                        ") and dtime>now()-" + D + F);
  WritePortalTop(page, s, HeadStyle::kNews, "我的新闻当前信息数："_gbk, count, 630);
  WriteFirstStartGuide(page, db);
  // A failing query ends the list of blocks; the page is still completed and shown.
  try {
    Recordset cats = db.Open("select clsid,cls from clstab order by iord  ");
    for (; !cats.Eof(); cats.Next()) {
      const std::string C = cats["clsid"].AsString();
      NewsBlock block{cats["cls"].AsString(), "CLASS:", {}, {}};
      block.news = ReadItems(db, TopItems(s) + "newstype='新闻' and dtime>now()-"_gbk + D + " and clsid=" + C + F +
                                     "     order by dtime  desc,id desc");
      block.web = ReadItems(db, TopItems(s) + "newstype in (" + T + ") and newstype<>'新闻'  and dtime>now()-"_gbk +
                                    D + F + "  and clsid=" + C + "   order by dtime  desc,id desc");
      DrawNewsBlock(page, block, false);
    }
  } catch (const StoreError&) {
  }
  FinishNewsPage(db, page, result, false, state);
  return result;
}

PageResult BuildCategoryPage(Connection& db, PageState& state, const PageSettings& s, const std::string& category) {
  PageResult result = EnterPage(state, PageKind::kCategory, category);
  result.hidePaging = s.classByKey && !s.forumStyle;
  if (s.forumStyle) return ForumStyleInstead(db, state, s);
  return Guarded(result, [&](PageResult& r) {
    const std::string X = Q(category), D = Num(s.days), F = db.Seen().PageFilter(state.filter, ItemTable::News),
                      T = EnabledTypes(s);
    // The count line counts the rows the blocks are drawn from: the enabled
    // keywords' items of the window when grouped by keyword, both columns otherwise.
    int count = 0;
    const std::string caption = category + "当前新闻网页信息数："_gbk;
    std::vector<NewsBlock> blocks;
    PageText page;
    if (s.classByKey) {
      Recordset keys = db.Open(
          "select id,keyword,clsid,isvalid,source from keystrings where clsid in (select clsid from clstab where cls=" +
          X + ") and isvalid=true  order by id desc");
      for (; !keys.Eof(); keys.Next()) {
        const std::string keyword = keys["keyword"].AsString(), K = Q(keyword);
        NewsBlock block{keyword, "KEYWORD:", {}, {}};
        block.news = ReadItems(db, TopItems(s) + "newstype='新闻' and dtime>now()-"_gbk + D + F +
                                       "  and keyword=" + K + " order by dtime  desc,id desc");
        block.web = ReadItems(db, TopItems(s) + "newstype in (" + T +
                                      ") and  newstype<>'新闻' and newstype<>'微博'  and dtime>now()-"_gbk + D +
                                      " and keyword=" + K + F + "   order by dtime  desc,id desc");
        blocks.push_back(std::move(block));
      }
      count = CountOrZero(db, "select count(1) as tot from clsnewstab where newstype in (" + T + ") and dtime>now()-" +
                                  D + F + " and cls=" + X +
                                  " and keyword in (select keyword from keystrings where isvalid=true and clsid in "
                                  "(select clsid from clstab where cls=" + X + "))");
      WritePortalTop(page, s, HeadStyle::kNews, caption, count, 630);
    } else {
      Recordset cat = db.Open("select clsid,cls from clstab where cls=" + X);
      int pageCount = 1;
      if (!cat.Eof()) {
        const std::string C = cat["clsid"].AsString();
        const PagedColumn news = CountColumn(db, "newstype='新闻' and dtime>now()-"_gbk + D + F + "  and clsid=" + C + "   ");
        const PagedColumn web = CountColumn(
            db, "newstype in (" + T + ") and newstype<>'新闻'  and dtime>now()-"_gbk + D + F + "  and clsid=" + C + "   ");
        pageCount = PageCountOf(std::max(news.count, web.count), s.clsnum);
        count = news.count + web.count;
        NewsBlock block{cat["cls"].AsString(), "", {}, {}};
        block.news = ColumnPage(db, state, s, news, false);
        block.web = ColumnPage(db, state, s, web, false);
        blocks.push_back(std::move(block));
      }
      SetPageCount(state, r, pageCount);
      WritePortalTop(page, s, HeadStyle::kNews, caption, count, 430);
    }
    // A category of hundreds of keywords: those with items first, newest first,
    // and the rest named in one line instead of hundreds of empty blocks.
    const std::vector<std::string> empty = s.classByKey ? NewestFirst(blocks) : std::vector<std::string>{};
    for (const NewsBlock& block : blocks) DrawNewsBlock(page, block, false);
    DrawEmptyBlocksLine(page, empty, "KEYWORD:");
    FinishNewsPage(db, page, r, !s.classByKey, state);
  });
}

PageResult BuildKeywordPage(Connection& db, PageState& state, const PageSettings& s, const std::string& keyword) {
  PageResult result = EnterPage(state, PageKind::kKeyword, keyword);
  if (s.forumStyle) return ForumStyleInstead(db, state, s);
  return Guarded(result, [&](PageResult& r) {
    const std::string K = Q(keyword), D = Num(s.days), F = db.Seen().PageFilter(state.filter, ItemTable::News),
                      T = EnabledTypes(s);
    // The count line counts the rows of the two columns.
    int count = 0;
    std::vector<NewsBlock> blocks;
    int pageCount = 1;
    Recordset key = db.Open("select id,keyword,clsid,isvalid,source from keystrings   where keyword=" + K);
    if (!key.Eof()) {
      const PagedColumn news = CountColumn(db, "newstype='新闻' and dtime>now()-"_gbk + D + " and keyword=" + K + F);
      const PagedColumn web = CountColumn(
          db, "newstype in (" + T + ") and newstype<>'新闻'  and dtime>now()-"_gbk + D + " and keyword=" + K + F);
      pageCount = PageCountOf(std::max(news.count, web.count), s.clsnum);
      count = news.count + web.count;
      NewsBlock block{key["keyword"].AsString(), "", {}, {}};
      block.news = ColumnPage(db, state, s, news, false);
      // The web column shows a full page on the last page too.
      block.web = ColumnPage(db, state, s, web, true);
      blocks.push_back(std::move(block));
    }
    SetPageCount(state, r, pageCount);
    PageText page;
    WritePortalTop(page, s, HeadStyle::kNews, keyword + "当前新闻网页信息数："_gbk, count, 430);
    for (const NewsBlock& block : blocks) DrawNewsBlock(page, block, true);
    // New-items-only searches list every unread item on one page.
    FinishNewsPage(db, page, r, state.filter.find(" zt=0 ") == std::string::npos, state);
  });
}

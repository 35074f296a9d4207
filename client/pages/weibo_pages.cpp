// The microblog pages (weibo.htm): the overview, one category and one keyword.
#include "client/pages/first_start_guide.h"
#include "client/pages/html_sanitiser.h"
#include "client/pages/item_rows.h"
#include "client/pages/page_state.h"
#include "client/pages/paging.h"
#include "client/pages/portal_page.h"
#include "client/pages/weibo_text.h"
#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/seen_state.h"

namespace {
const char* const kWeiboFile = "weibo.htm";

std::string Num(int n) { return std::to_string(n); }

// How the posts of one page are drawn.
struct PostStyle {
  bool overview = false;        // seen posts carry a running number as id
  bool categoryPage = false;    // "&nbsp;&nbsp;<br> " instead of "&nbsp;&nbsp; <br>"
};

struct PostList {
  std::string name;
  std::vector<ItemRow> posts;
};

// number is shared by every call of one layout and counts new posts too, so on the overview the
// running ids continue from the left list into the right one; new posts get the new2.gif mark
// instead of an id and are reported through DrewNewItem after their line is written.
void DrawPosts(PageText& page, const std::vector<ItemRow>& posts, const PostStyle& style,
               bool leftOverviewList, int& number) {
  for (const ItemRow& post : posts) {
    ++number;
    const std::string source = CleanScrapedHtml(post.source);
    std::string line;
    if (post.isNew) {
      line = "<LI><img border=0 src=new2.gif> " + source;
    } else if (style.overview) {
      line = "<LI id=\"" + Num(number) + "\"> " + source;
    } else {
      line = "<LI> " + source;
    }
    line += style.categoryPage ? "&nbsp;&nbsp;<br> " : "&nbsp;&nbsp; <br>";
    // The summary is cleaned first, then PrepareWeiboText rewrites its picture addresses.
    line += PrepareWeiboText(CleanScrapedHtml(post.nrzy));
    line += "&nbsp;&nbsp;&nbsp;" + ItemTime(post);
    // Only the left lists of the overview end without the trailing blank.
    line += leftOverviewList ? " </LI><br><br>" : " </LI><br><br> ";
    page << line;
    if (post.isNew) page.DrewNewItem(post.id);
  }
}

// The name is escaped; callers extend the heading with a more-link or a blank.
std::string Heading(const std::string& name) { return "<H3>" + EscapeHtml(name) + "--微博</H3>"_gbk; }

void OpenLeftList(PageText& page, const std::string& heading, const char* listStart) {
  page << "<DIV class=webpage_content> " << "<DIV class=\"layout_col3 col3_lls\"> " << "<DIV class=col_left> "
       << "<DIV class=col_main>  " << "<DIV class=ProductsTit>  " << heading << "</DIV> "
       << "<DIV class=blank10></DIV>" << "<DIV class=\"list fontgray font12\"> " << listStart;
}

// Opens the middle column inside the layout the left list opened; the right end markup closes it
// and that layout and content together, five DIVs in all.
void OpenRightList(PageText& page, const std::string& heading, const char* listStart) {
  page << "<DIV class=col_middle>" << "<DIV class=col_main>" << "<DIV class=ProductsTit>" << heading << "</DIV> "
       << "<DIV class=blank10></DIV>" << "<DIV class=\"list fontgray font12\"> " << listStart;
}

// Lists laid out two per row; an odd last list stands alone.
struct PairLayout {
  const char* scheme;        // "CLASS:" or "KEYWORD:"
  const char* leftStart;     // opening of the left list
  const char* leftEnd;       // closing of the left list
  const char* rightStart;
  const char* rightEnd;
  bool leftHeadingBlank;    // the left heading has a blank before its more-link
  bool separatorAfterOdd;    // an odd last list is followed by the separator
  PostStyle style;
};

// Lists go in pairs, left then right, and each full pair ends with a separator; a lone last list
// gets one only with separatorAfterOdd. With 5 lists: (0,1), (2,3), then 4 alone.
void DrawPairs(PageText& page, const std::vector<PostList>& lists, const PairLayout& layout) {
  int number = 0;
  for (std::size_t i = 0; i < lists.size(); i += 2) {
    const PostList& left = lists[i];
    // The heading ends in an opened anchor; the rest of that anchor comes from MoreLink.
    OpenLeftList(page, Heading(left.name) + (layout.leftHeadingBlank ? " " : "") + "<a href=\"" +
                           MoreLink(layout.scheme, left.name), layout.leftStart);
    DrawPosts(page, left.posts, layout.style, layout.style.overview, number);
    page << layout.leftEnd;
    if (i + 1 >= lists.size()) {
      if (layout.separatorAfterOdd) WriteSeparator(page, true);
      break;
    }
    const PostList& right = lists[i + 1];
    OpenRightList(page, Heading(right.name) + "<a href=\"" + MoreLink(layout.scheme, right.name), layout.rightStart);
    DrawPosts(page, right.posts, layout.style, false, number);
    page << layout.rightEnd;
    WriteSeparator(page, true);
  }
}

// One paged list of posts (mixed category and keyword pages).
std::vector<ItemRow> PostPage(Connection& db, const PageState& state, const PageSettings& s,
                              const std::string& where, int count) {
  // Example with fullLastPage: 450 posts at clsnum 200, page 3 reads the oldest 200 of the newest
  // 600, posts 251 to 450, newest first; page 4 has remainder 0 and uses emptyQuery.
  PagedQuery q;
  q.columns = kItemColumns;
  q.from = "from clsnewstab where " + where;
  // 1=2 selects no rows, so a page past the last comes out empty.
  q.emptyQuery = std::string("select ") + kItemColumns + " from clsnewstab where 1=2";
  q.count = count;
  q.page = state.page;
  q.pageSize = s.clsnum;
  q.fullLastPage = true;
  return ReadItems(db, PageQuery(q));
}

void DrawSingleList(PageText& page, const std::string& heading, const std::vector<ItemRow>& posts,
                    const PostStyle& style) {
  // Numbering restarts for each single list.
  int number = 0;
  OpenLeftList(page, heading, "<UL> ");
  DrawPosts(page, posts, style, false, number);
  page << " </UL></DIV></DIV></DIV> ";
  WriteSeparator(page, true);
}

// The tail is written before SavePage, which stores the finished text as weibo.htm with result.
void FinishWeiboPage(Connection& db, PageText& page, PageResult& result, bool pagination, const PageState& state) {
  if (pagination) {
    WritePaginationLine(page, state.page, state.pageCount);
  } else {
    WriteUnpagedLine(page);
  }
  WriteWeiboTail(page);
  SavePage(db, kWeiboFile, page, result);
}
}  // namespace

PageResult BuildWeiboOverviewPage(Connection& db, PageState& state, const PageSettings& s) {
  PageResult result = EnterPage(state, PageKind::kOverview, "");
  // The overview is not paged: the panel is hidden and no page count is set.
  result.hidePaging = true;
  return Guarded(result, [&](PageResult& r) {
    // The caption counts all microblog items in newstab, whatever their age or seen state.
    const int count = CountOrZero(db, "select count(1) as tot from newstab where newstype='微博'"_gbk);
    // F is appended right after the last condition, so its text continues the where clause.
    const std::string F = db.Seen().PageFilter(state.filter, ItemTable::News);
    std::vector<PostList> lists;
    // One list per category, in clstab order, each with its newest clshomenum posts within the
    // last days days.
    Recordset cats = db.Open("select cls,clsid from clstab order by iord  ");
    for (; !cats.Eof(); cats.Next()) {
      lists.push_back({cats["cls"].AsString(),
                       ReadItems(db, "select top " + Num(s.clshomenum) + " " + kItemColumns +
                                         " from clsnewstab where newstype='微博' and dtime>now()-"_gbk + Num(s.days) +
                                         " and clsid=" + cats["clsid"].AsString() + F +
                                         "   order by dtime  desc,id desc")});
    }
    PageText page;
    WritePortalTop(page, s, HeadStyle::kWeibo, "微博话题当前信息数："_gbk, count, 630);
    WriteFirstStartGuide(page, db);
    // Plain UL on the left, an OL with id weibo on the right; a blank before left more-links; no
    // separator after a lone last list; overview ids without the category spacing.
    PairLayout layout{"CLASS:", "<UL>  ", "  </UL></DIV></DIV></DIV> ", "<UL> <OL id=weibo class=holder>",
                      "</OL></UL></DIV></DIV></DIV></DIV></DIV> ", true, false, {true, false}};
    DrawPairs(page, lists, layout);
    FinishWeiboPage(db, page, r, false, state);
  });
}

PageResult BuildWeiboCategoryPage(Connection& db, PageState& state, const PageSettings& s,
                                  const std::string& category) {
  PageResult result = EnterPage(state, PageKind::kCategory, category);
  // With classByKey the page is a grid of keyword lists and is not paged; otherwise it is one
  // paged list.
  result.hidePaging = s.classByKey;
  return Guarded(result, [&](PageResult& r) {
    const std::string X = Q(category), D = Num(s.days), F = db.Seen().PageFilter(state.filter, ItemTable::News);
    // This count is only for the caption; the paged count below is narrowed by days and the seen
    // filter.
    const int count =
        CountOrZero(db, "select count(1) as tot from clsnewstab where newstype='微博' and cls="_gbk + X);
    const std::string caption = category + "当前微博信息数："_gbk;
    const PostStyle style{false, true};
    PageText page;
    if (s.classByKey) {
      std::vector<PostList> lists;
      // Only valid keywords of this category, newest id first, each giving one list.
      Recordset keys = db.Open(
          "select id,keyword,clsid,isvalid,source from keystrings where clsid in (select clsid from clstab where cls=" +
          X + ") and isvalid=true order by id desc");
      for (; !keys.Eof(); keys.Next()) {
        const std::string keyword = keys["keyword"].AsString();
        lists.push_back({keyword, ReadItems(db, "select top " + Num(s.clshomenum) + " " + kItemColumns +
                                                    " from clsnewstab where newstype='微博' and dtime>now()-"_gbk + D +
                                                    " and keyword=" + Q(keyword) + F +
                                                    " order by dtime  desc,id desc")});
      }
      WritePortalTop(page, s, HeadStyle::kWeiboTwice, caption, count, 430);
      PairLayout layout{"KEYWORD:", "<UL> ", " </UL></DIV></DIV></DIV> ", "<UL> ",
                        "</UL></DIV></DIV></DIV></DIV></DIV> ", false, true, style};
      DrawPairs(page, lists, layout);
      FinishWeiboPage(db, page, r, false, state);
      // This return leaves only the lambda; Guarded still returns the result.
      return;
    }
    Recordset cat = db.Open("select clsid,cls from clstab where   cls=" + X);
    std::vector<ItemRow> posts;
    std::string name;
    int pageCount = 1;
    // An unknown category still gives a page: one page, no list, with the pagination line.
    const bool exists = !cat.Eof();
    if (exists) {
      name = cat["cls"].AsString();
      const std::string where = "newstype='微博' and dtime>now()-"_gbk + D + " and clsid=" + cat["clsid"].AsString() + F + "   ";
      const int posted = CountOf(db, "select count(1) as tot from   clsnewstab where " + where);
      // Example: 450 posts at clsnum 200 give 3 pages; 0 posts give 1.
      pageCount = PageCountOf(posted, s.clsnum);
      posts = PostPage(db, state, s, where, posted);
    }
    // The count is stored before the top is written.
    SetPageCount(state, r, pageCount);
    WritePortalTop(page, s, HeadStyle::kWeiboTwice, caption, count, 430);
    if (exists) DrawSingleList(page, Heading(name), posts, style);
    FinishWeiboPage(db, page, r, true, state);
  });
}

PageResult BuildWeiboKeywordPage(Connection& db, PageState& state, const PageSettings& s,
                                 const std::string& keyword) {
  PageResult result = EnterPage(state, PageKind::kKeyword, keyword);
  return Guarded(result, [&](PageResult& r) {
    const std::string K = Q(keyword), D = Num(s.days), F = db.Seen().PageFilter(state.filter, ItemTable::News);
    // The caption count reads newstab by keyword alone, while the list reads clsnewstab narrowed
    // by days and filter.
    const int count = CountOrZero(db, "select count(1) as tot from newstab where newstype='微博' and keyword="_gbk + K);
    Recordset key = db.Open("select id,keyword,clsid,isvalid,source from keystrings   where keyword=" + K);
    std::vector<ItemRow> posts;
    int pageCount = 1;
    const bool exists = !key.Eof();
    if (exists) {
      const std::string where = "newstype='微博' and dtime>now()-"_gbk + D + " and keyword=" + K + F;
      const int posted = CountOf(db, "select count(1) as tot from  clsnewstab where " + where);
      pageCount = PageCountOf(posted, s.clsnum);
      posts = PostPage(db, state, s, where, posted);
      // Beyond the last page: the next paging step starts from the page before.
      if (posts.empty() && state.page > 1) --state.page;
    }
    SetPageCount(state, r, pageCount);
    PageText page;
    WritePortalTop(page, s, HeadStyle::kWeiboTwice, keyword + "当前微博信息数："_gbk, count, 430);
    if (exists) DrawSingleList(page, Heading(key["keyword"].AsString()) + " ", posts, PostStyle{});
    // The pagination line is drawn unless the filter holds " zt=0 "; with it the page ends with
    // the unpaged line.
    FinishWeiboPage(db, page, r, state.filter.find(" zt=0 ") == std::string::npos, state);
  });
}

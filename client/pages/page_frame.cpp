#include "client/pages/page_frame.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fstream>

#include "client/pages/html_sanitiser.h"
#include "client/pages/item_rows.h"
#include "common/core/gbk.h"
#include "common/net/fetch.h"
#include "common/platform/clock.h"
#include "common/platform/program_folder.h"
#include "common/store/connection.h"

namespace {
void WriteDocumentStart(PageText& page) {
  page << "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">";
  page << "<HTML xmlns=\"http://www.w3.org/1999/xhtml\">";
}

int CurrentSecond() {
  int y, mo, d, h, mi, s;
  Now().ToParts(y, mo, d, h, mi, s);
  return s;
}

void WriteTickerRow(PageText& page, const std::string& address) {
  page << "<center><div class=\"nav2\" ><span style=\"   font-size:12px;\"> </span> ";
  page << "<iframe src=\"" + SafeHref(address) +
              "\" width=980 height=20 frameborder=0 scrolling=no marginwidth=0 marginheight=0></iframe></div></center>";
}
}  // namespace

void WritePortalHead(PageText& page, const PageSettings& settings, HeadStyle style) {
  WriteDocumentStart(page);
  page << "<HEAD><TITLE>" + EscapeHtml(settings.productName) + "</TITLE>";
  page << "<META content=\"text/html;charset=gb18030\";   http-equiv=Content-Type>";
  page << "<META name=publishid content=114699.0.2> ";
  page << "<META name=keywords";
  if (style == HeadStyle::kWeiboTwice) page << "<META name=keywords";
  page << "content=>";
  page << "<style type=\"text/css\"> em {font-style:normal;color:#FF0000}</style>";
  page << "<LINK rel=stylesheet type=text/css href=\"base.css\">";
  page << "<LINK rel=stylesheet type=text/css href=\"frame.css\">";
  if (style == HeadStyle::kNews) {
    page << "<META name=GENERATOR content=\"MSHTML 8.00.6001.23507\"></HEAD>";
    page << "<BODY>";
  } else {
    page << " <LINK rel=stylesheet type=text/css href=\"weibo.css\">";
    page << "<META name=GENERATOR content=\"MSHTML 8.00.6001.23507\">";
    page << "<SCRIPT src=\"weibotop.js\"></SCRIPT>";
    page << "</HEAD><BODY>";
  }
}

void WriteListHead(PageText& page, const PageSettings& settings, bool subscription) {
  WriteDocumentStart(page);
  page << "<HEAD><TITLE>" + EscapeHtml(settings.productName) + "</TITLE> ";
  page << std::string("<META content=\"text/html; charset=gb2312\" http-equiv=Content-Type><LINK rel=stylesheet "
                      "type=text/css href=\"") +
              (subscription ? "right2.css" : "right.css") + "\">";
  page << "<META name=GENERATOR content=\"MSHTML 8.00.6001.23520\"></HEAD>";
  page << "<style type=\"text/css\"> em {font-style:normal;color:#FF0000}</style>";
  page << "<LINK rel=stylesheet type=text/css href=\"base.css\">";
  page << "<LINK rel=stylesheet type=text/css href=\"frame.css\">";
  if (subscription) {
    page << "";
    page << "<BODY style=\"margin-top:0px\" bgColor=#f14e82> ";
  } else {
    page << "<BODY style=\"margin-top:0px\"> ";
  }
}

void WriteBanner(PageText& page, const PageSettings& settings) {
  if (settings.useProxy) return;
  const bool newsSecond = CurrentSecond() % 3 == 0;
  if (settings.showStock && !newsSecond) {
    WriteTickerRow(page, ServiceHost("STOCKTICKER") + "/stockescroll.htm");
  } else if (newsSecond) {
    WriteTickerRow(page, ServiceHost("TICKER") + "/brellinnews.htm");
  }
}

void WriteTitleStrip(PageText& page) {
  page << "<DIV id=webpage_content7>";
  page << "<DIV class=pl_lanmu3><SPAN><img src=\"title.jpg\" width=\"980\" height=\"50\"></SPAN> <br></DIV>";
}

void WriteCountLine(PageText& page, const PageSettings& settings, std::string_view caption, int count,
                    int width) {
  const int left = 270 + std::max(0, (settings.viewWidth - 1120) / 2);
  page << "<div style=\"position:absolute;top:90;left:" + std::to_string(left) + "px;width:" +
              std::to_string(width) + "px;border:0px solid black;FONT-SIZE:16px\" >" + EscapeHtml(caption) +
              "<em>" + std::to_string(count) + "</em> " + "条</div><DIV class=col_main></DIV>"_gbk;
}

void WritePaginationLine(PageText& page, int pageNumber, int pageCount) {
  page << " <DIV class=clear><center>" + "第"_gbk + "<font color=red>" + std::to_string(pageNumber) +
              "</font>/" + std::to_string(pageCount) +
              "页　<a href=\"FIRST:1\" target=_blank><font color=green>首页</font></a>　"
              "<a href=\"PRIOR:1\" target=_blank><font color=green>上一页</font></a>　"
              "<a href=\"NEXT:1\" target=_blank><font color=green>下一页</font></a>　"_gbk;
  page << "<a href=\"LAST:1\" target=_blank><font color=green>"_gbk + "尾页"_gbk + "</font></a></center></DIV>  ";
}

void WriteUnpagedLine(PageText& page) { page << " <DIV class=clear></DIV>  "; }

namespace {
void WriteClosingStrip(PageText& page) {
  page << "<DIV id=webpage_content7> ";
  page << "<DIV class=col_main> ";
  page << "<DIV class=pl_lanmu3><SPAN><img src=\"x_title1.gif\" width=\"100%\" height=\"7\"></SPAN> </DIV> ";
  page << "<DIV class=col_main></DIV> ";
}
}  // namespace

void WritePortalTail(PageText& page) {
  WriteClosingStrip(page);
  page << "</DIV></DIV> ";
  page << "</DIV></BODY></HTML> ";
}

void WriteWeiboTail(PageText& page) {
  WriteClosingStrip(page);
  page << "</DIV></DIV></DIV> ";
  page << "<SCRIPT src=\"weibo3.js\"></SCRIPT>";
  page << "<SCRIPT src=\"weibo4.js\"></SCRIPT>";
  page << "<SCRIPT src=\"weibo.js\"></SCRIPT>";
  page << "<SCRIPT src=\"weibo2.js\"></SCRIPT>";
  page << "</BODY></HTML> ";
}

void WriteSeparator(PageText& page, bool imageFolderPrefix) {
  page << " <table width=\"1000\" align=\"center\">";
  page << std::string("<tr><td height=\"18\" background=\"") + (imageFolderPrefix ? "image/" : "") +
              "layout_line3.gif\" style=\"background-repeat:repeat-x\">&nbsp;</td>";
  page << "</tr></table> ";
}

std::string MoreLink(std::string_view pseudoScheme, std::string_view name) {
  return std::string(pseudoScheme) + EscapeHtml(name) +
         "\" target=\"_blank\"><img src=\"more.gif\" border=0  style=\"position:absolute;bottom:5px;right:15px\"> </a>";
}

int CountOf(Connection& db, std::string_view sql) {
  Recordset rs = db.Open(sql);
  if (rs.Eof()) return 0;
  return rs["tot"].AsInt();
}

int CountOrZero(Connection& db, std::string_view sql) {
  try {
    return CountOf(db, sql);
  } catch (const StoreError&) {
    return 0;
  }
}

std::string ImageFolderFile(const std::string& fileName) { return ProgramFolder() + "image/" + fileName; }

bool SavePage(Connection& db, const std::string& fileName, const PageText& page, PageResult& result) {
  const std::string& html = page.Text();
  const std::string path = ImageFolderFile(fileName);
  std::remove(path.c_str());  // a file that cannot be deleted is overwritten below
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(html.data(), static_cast<std::streamsize>(html.size()));
  out.close();
  if (!out) {
    result.written = false;
    result.error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  result.written = true;
  result.file = path;
  result.address = path + "?" + FormatDateTime(Now());
  result.html = html;
  MarkSeen(db, page.NewItems(), page.NewSubscriptionItems());
  return true;
}

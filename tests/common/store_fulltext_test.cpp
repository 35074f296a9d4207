// The full-text index and the kept counts: a search through the index gives exactly
// the rows of the scan, for real Chinese text and words of every shape; the index and
// the counts follow every insert, update and delete; counts read from the kept numbers
// are those of counting the items.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/store/batched_delete.h"
#include "common/store/cjk_tokenizer.h"
#include "common/store/connection.h"
#include "common/store/fulltext_plan.h"
#include "common/store/fulltext_schema.h"
#include "common/store/fulltext_upkeep.h"
#include "common/store/jet_sql.h"
#include "common/store/upgrade_schema.h"
#include "tests/support/real_fixtures.h"
#include "tests/support/search_words.h"
#include "tests/support/temp_program_folder.h"

namespace fs = std::filesystem;

namespace {

TEST(CjkTerms, TextAndWords) {
  EXPECT_EQ(cjk::TermsOfText("美国市场"),
            (std::vector<std::string>{"美", "美国", "国", "国市", "市", "市场", "场"}));
  EXPECT_EQ(cjk::TermsOfText("A股 Market"), (std::vector<std::string>{"a", "股", "market", "arket", "rket", "ket",
                                                                      "et", "t"}));
  EXPECT_EQ(cjk::TermsOfText("x-1"), (std::vector<std::string>{"x", "1"}));
  // A long word: its tails are cut to the first characters.
  EXPECT_EQ(cjk::TermsOfText("abcdefghijklmnopqrs")[0], "abcdefghijklmnop");

  const struct {
    const char* word;
    const char* expression;
  } words[] = {
      {"市", "\"市\""},
      {"市场", "\"市场\""},
      {"美国市场", "\"美国\" AND \"国市\" AND \"市场\""},
      {"arke", "\"arke\"*"},          // inside a word: any term beginning with it
      {"MARKET", "\"market\"*"},
      {"market 价", "\"market\" AND \"价\""},  // ends a word of the text: that tail
      {"A股", "\"a\" AND \"股\""},
      {"<em>", "\"em\""},
      {"C++", "\"c\""},
      {"abcdefghijklmnopqrs", "\"abcdefghijklmnop\"*"},
      {" + ", ""},
      {"", ""},
  };
  for (const auto& w : words) EXPECT_EQ(cjk::MatchExpression(w.word), w.expression) << w.word;
}

// ---- A file of a few thousand items of real text.

void Exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << ": " << sql;
}

std::vector<std::int64_t> Ids(sqlite3* db, const std::string& sql) {
  std::vector<std::int64_t> ids;
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db) << ": " << sql;
  while (st && sqlite3_step(st) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(st, 0));
  sqlite3_finalize(st);
  return ids;
}

// The items of `table` (newstab, blogstab) written or changed since the index last took
// them in: those listed, and those above the id up to which the index holds the items.
std::vector<std::int64_t> PendingItems(sqlite3* db, const std::string& table) {
  return Ids(db, "select id from " + table + "_fts_pending union all select id from " + table +
                     " where id>(select id from " + table + "_fts_upto) order by 1");
}

std::string Sql(const std::string& text) {
  std::string r = "'";
  for (char c : text) r += c == '\'' ? std::string("''") : std::string(1, c);
  return r + "'";
}

// The word conditions of the search panel (title words in the three scopes, the source).
std::vector<std::string> SearchStatements(const std::string& word) {
  const std::string q = Sql(word);
  return {
      "select id from newstab where  ( instr(1,LCase(bt),LCase(" + q + "),0)<>0 or instr(1,LCase(title),LCase(" + q +
          "),0)<>0) order by id",
      "select id from newstab where  ( instr(1,LCase(bt),LCase(" + q + "),0)<>0 or instr(1,LCase(nrzy),LCase(" + q +
          "),0)<>0) order by id",
      "select id from blogstab where 1=1  and   instr(1,LCase(title),LCase(" + q + "),0)<>0  order by id",
      "select id from newstab where dtime>=#2026-01-01# and  instr(1,LCase(source),LCase(" + q + "),0)<>0  order by id",
      // The counts of the forum-style pages with the filter: the kinds, the dates, the words.
      "select count(1) as tot from newstab where  newstype<>'微博'  and newstype in ('新闻','博客','论坛')  and "
      "dtime>=#2000-01-01# and dtime<#2030-01-01# and  ( instr(1,LCase(bt),LCase(" + q +
          "),0)<>0 or instr(1,LCase(title),LCase(" + q + "),0)<>0)",
      "select count(1) as tot from newstab where newstype='微博' and dtime>=#2000-01-01# and dtime<#2030-01-01# and "
      " ( instr(1,LCase(bt),LCase(" + q + "),0)<>0 or instr(1,LCase(nrzy),LCase(" + q + "),0)<>0)",
      "select count(1) as tot from newstab where newstype in ('新闻','论坛') and dtime>=#2026-05-01# and "
      "dtime<#2030-01-01# and  ( instr(1,LCase(bt),LCase(" + q + "),0)<>0 or instr(1,LCase(title),LCase(" + q +
          "),0)<>0)",
      // A window that cuts days at both ends (items of those days on either side of it).
      "select count(1) as tot from clsnewstab where  newstype<>'微博'  and newstype in ('新闻','博客','论坛')  and "
      "dtime>=#2026-03-01 12:00:00# and dtime<=#2026-07-01 00:00:00# and  ( instr(1,LCase(bt),LCase(" + q +
          "),0)<>0 or instr(1,LCase(title),LCase(" + q + "),0)<>0)",
  };
}

// The kinds of the items, in turn.
const char* const kKinds[] = {"新闻", "微博", "新闻", "博客", "论坛", "新闻"};

class StoreFulltext : public ::testing::Test {
 protected:
  void SetUp() override {
    lines = TextLines();
    sqlite3* h = db->Handle();
    std::mt19937 rnd(31);
    const char* sources[] = {"新浪网", "Reuters 路透", "BBC中文网", "东方财富", "it's news"};
    Exec(h, "BEGIN");
    const size_t items = std::min<size_t>(3000, lines.size() + 500);
    for (size_t i = 0; i < items; ++i) {
      const std::string& a = lines[rnd() % lines.size()];
      const std::string& b = lines[rnd() % lines.size()];
      const std::string bt = CutChars(a, 90);
      const std::string title = "<em>" + bt + "</em>";
      // Mostly the first of a month at midnight; some later that day, some the day before.
      const std::string day = "2026-0" + std::to_string(1 + i % 9) + "-01";
      const std::string dtime = i % 7 == 3 ? day + " 18:30:00" : i % 11 == 5 ? "date('" + day + "','-1 day')" : "";
      Exec(h, "insert into newstab(keyword,title,bt,nrzy,source,dtime,newstype,zt) values('k'," + Sql(title) + "," +
                  Sql(bt) + "," + Sql(b) + "," + Sql(sources[rnd() % 5]) + "," +
                  (dtime.empty() ? Sql(day + " 00:00:00") : dtime[0] == 'd' ? dtime : Sql(dtime)) + "," +
                  Sql(kKinds[i % 6]) + ",0)");
      if (i % 3 == 0)
        Exec(h, "insert into blogstab(keyid,title,source,dtime,zt) values(1," + Sql(bt) + "," +
                    Sql(sources[rnd() % 5]) + ",'2026-01-01 00:00:00',0)");
    }
    Exec(h, "COMMIT");
    IndexAllPendingItems(*db);
  }

  // Items written, changed and deleted after the last batch of indexing: new items of
  // the same text, indexed items changed (taken out of the index, pending again), and
  // pending items changed and deleted. Returns how many items are pending then.
  std::int64_t LeavePendingItems() {
    sqlite3* h = db->Handle();
    std::mt19937 rnd(17);
    Exec(h, "BEGIN");
    for (size_t i = 0; i < 400; ++i) {
      const std::string bt = CutChars(lines[rnd() % lines.size()], 90);
      Exec(h, "insert into newstab(keyword,title,bt,nrzy,source,dtime,newstype,zt) values('k'," +
                  Sql("<em>" + bt + "</em>") + "," + Sql(bt) + "," + Sql(lines[rnd() % lines.size()]) +
                  ",'新浪网','2026-0" + std::to_string(1 + i % 9) + "-01 " + (i % 5 ? "00:00:00'" : "18:30:00'") + "," +
                  Sql(kKinds[i % 6]) + ",0)");
      if (i % 3 == 0)
        Exec(h, "insert into blogstab(keyid,title,source,dtime,zt) values(1," + Sql(bt) +
                    ",'BBC中文网','2026-01-01 00:00:00',0)");
    }
    Exec(h, "COMMIT");
    const std::string fresh = "(select max(id)-400 from newstab)";
    // Indexed items: text, kind and date changed; pending ones: changed, then some deleted.
    Exec(h,
         "update newstab set bt=" + Sql(CutChars(lines[1 % lines.size()], 40)) + " where id % 9 = 4 and id<=" + fresh);
    Exec(h, "update newstab set newstype='微博', dtime='2026-05-01 12:00:00' where id % 13 = 6 and id<=" + fresh);
    Exec(h, "update newstab set nrzy=" + Sql(CutChars(lines[2 % lines.size()], 40)) +
                ", source='路透' where id % 7 = 2 and id>" + fresh);
    Exec(h, "update newstab set dtime='2026-02-30 10:00:00' where id % 11 = 3");
    Exec(h, "delete from newstab where id % 10 = 5 and id>" + fresh);
    Exec(h, "delete from newstab where id % 17 = 8 and id<=" + fresh);
    // An item given the id of one deleted, below the ids the index holds up to.
    Exec(h, "insert into newstab(id,keyword,title,bt,nrzy,source,dtime,newstype,zt) values(8,'k'," +
                Sql(CutChars(lines[4 % lines.size()], 60)) + "," + Sql(CutChars(lines[4 % lines.size()], 60)) +
                ",'摘要','新浪网','2026-03-01 00:00:00','新闻',0)");
    Exec(h, "update blogstab set title=" + Sql(CutChars(lines[3 % lines.size()], 40)) + " where id % 5 = 1");
    Exec(h, "delete from blogstab where id % 8 = 2");
    return PendingItems(h, "newstab").size() + PendingItems(h, "blogstab").size();
  }

  // Words of 1 to 6 characters cut from the stored text (so they occur), some with
  // their Latin letters in capitals, and words that occur rarely or never.
  std::vector<std::string> Words() { return SearchWords(lines); }

  TempProgramFolder folder;
  std::unique_ptr<Connection> db = std::make_unique<Connection>(folder.DbPath());
  std::vector<std::string> lines;
};

// The proof that the index serves the searches: for every word and scope, the rows
// found with the index's candidates are the rows of the scan.
// Then again with items written, changed and deleted since the index was last
// written to: the index's rows and the pending items' together are the scan's.
TEST_F(StoreFulltext, IndexGivesTheRowsOfTheScan) {
  if (RealFixturesDir().empty()) std::cout << "real fixtures absent: own text only\n";
  for (bool pending : {false, true}) {
    SCOPED_TRACE(pending ? "with items pending" : "every item indexed");
    if (pending) ASSERT_GT(LeavePendingItems(), 300);
    sqlite3* h = db->Handle();
    int served = 0, found = 0, many = 0, alone = 0, days = 0;
    for (const auto& word : Words()) {
      for (const auto& jet : SearchStatements(word)) {
        const std::string scan = TranslateJet(jet).sql;
        const std::string indexed = fulltext::PlanQuery(h, scan, fulltext::WordPlan::Index);
        if (!cjk::MatchExpression(word).empty()) {
          EXPECT_NE(indexed.find("MATCH"), std::string::npos) << indexed;
          ++served;
        }
        alone += indexed.find("from newstab_fts where") != std::string::npos;  // counts read from the index alone
        days += indexed.find("{itemday}") != std::string::npos;                // of these, counted by the items' days
        const auto expected = Ids(h, scan);
        EXPECT_EQ(Ids(h, indexed), expected) << word << "\n" << indexed;
        found += !expected.empty();
        many += expected.size() > 20;
      }
    }
    // The words cover the cases: most are served, many occur, some occur often.
    EXPECT_GT(served, 1000);
    EXPECT_GT(found, 400);
    EXPECT_GT(many, 50);
    EXPECT_GT(alone, 60);
    EXPECT_GT(days, 30);
    std::cout << served << " searches served by the index, " << alone << " counts from the index alone (" << days
              << " by the items' days)\n";
  }
  // Indexed, the pending items leave the index as the items are.
  EXPECT_GT(IndexAllPendingItems(*db), 300);
  Exec(db->Handle(), "insert into newstab_fts(newstab_fts) values('integrity-check')");
  Exec(db->Handle(), "insert into blogstab_fts(blogstab_fts) values('integrity-check')");
}

// A count of items holding words of one or two Chinese characters is read from the
// index alone where the index tells every condition: the kinds (by the kinds' own
// terms), dates that every item meets, and categories that join every item once.
// Elsewhere the items are read. Either way the count is that of the scan.
TEST(StoreFulltextPlan, WordCountsFromTheIndexWhereItTellsEveryCondition) {
  TempProgramFolder folder;
  Connection db(folder.DbPath());
  sqlite3* h = db.Handle();
  Exec(h, "insert into clstab(clsid,cls,iord) values(1,'一',1),(2,'二',2)");
  Exec(h, "insert into keystrings(keyword,clsid,isvalid) values('苹果',1,1),('橙子',2,1)");
  const char* kinds[] = {"新闻", "微博", "博客", "论坛"};
  const char* titles[] = {"市场行情", "超市开业", "股市 Market", "今日新闻"};
  Exec(h, "begin");
  for (int i = 0; i < 400; ++i)
    Exec(h, std::string("insert into newstab(keyword,newstype,bt,title,nrzy,dtime) values(") +
                (i % 2 ? "'苹果'" : "'橙子'") + "," + Sql(kinds[i % 4]) + "," + Sql(titles[i % 3]) + "," +
                Sql(titles[(i / 3) % 4]) + ",'摘要','2026-0" + std::to_string(1 + i % 9) + "-01 00:00:00')");
  Exec(h, "commit");
  IndexAllPendingItems(db);
  const std::string all = " dtime>=#2000-01-01# and dtime<#2030-01-01# ";
  const std::string words = " and  ( instr(1,LCase(bt),LCase('市'),0)<>0 or instr(1,LCase(title),LCase('市'),0)<>0)";
  const std::string news = "select count(1) as tot from clsnewstab where  newstype<>'微博'  and newstype in "
                           "('新闻','博客','论坛') and ";
  const std::string market = " ( instr(1,LCase(bt),LCase('市场'),0)<>0 or instr(1,LCase(title),LCase('市场'),0)<>0)";
  const std::string everything = "select count(1) as tot from newstab where ";
  const struct {
    const char* change;  // made before the count ("" none)
    std::string count;
    const char* plan;  // "index" alone, "term lists" (one word's lists by day and kind counted from the
                       // terms of the index of terms by day), "days" (whole days by the index, the bounds'
                       // days in the time index;
                       // "days, read": their items read), "day terms" (as "days", the words' items by day
                       // from the index of terms by day; "day terms, read"), "items"
    const char* whilePending = nullptr;  // the plan while the change's items are pending, where it differs
  } cases[] = {
      {"", news + all + words, "term lists"},
      {"", "select count(1) as tot from newstab where newstype='微博' and " + all + words, "term lists"},
      {"", "select count(1) as tot from newstab where " + all + words + " and  instr(1,LCase(bt),LCase('场'),0)<>0",
       "index"},
      {"", news + all + " and  ( instr(1,LCase(bt),LCase('超市开'),0)<>0 or instr(1,LCase(title),LCase('超市开'),0)<>0)",
       "items"},  // three characters
      {"", news + all + " and  ( instr(1,LCase(bt),LCase('Market'),0)<>0 or instr(1,LCase(title),LCase('Market'),0)<>0)",
       "items"},
      {"", news + " dtime>=#2026-05-01# and dtime<#2030-01-01# " + words, "day terms"},  // dates leave items out
      {"", news + all + words + " and keyword='苹果'", "items"},
      {"", news + all + words + " and zt=0", "items"},
      // A kind that holds 新闻 (while its items are pending, no item the index holds is of it).
      {"update newstab set newstype='新闻稿' where id % 10 = 0", news + all + words, "items", "term lists"},
      {"update newstab set newstype='网页' where newstype='新闻稿'", news + all + words, "term lists"},
      {"update newstab set newstype=NULL where id % 10 = 0", news + all + words, "term lists"},
      {"", "select count(1) as tot from newstab where (newstype is null or newstype<>'微博') and " + all + words,
       "term lists"},
      {"update newstab set newstype='博客' where newstype is null", news + all + words, "term lists"},
      {"insert into keystrings(keyword,clsid,isvalid) values('苹果',2,1)", news + all + words, "items"},  // twice
      {"delete from keystrings where clsid=2", news + all + words, "items"},  // 橙子's items join no category
      {"", "select count(1) as tot from newstab where newstype<>'微博' and " + all + words, "term lists"},
      {"update newstab set dtime=NULL where id=7", "select count(1) as tot from newstab where " + all + words,
       "day terms"},
      // Windows that cut days, and stored dates of every shape.
      {"insert into keystrings(keyword,clsid,isvalid) values('橙子',2,1)",
       news + " dtime>=#2026-03-01 12:00# and dtime<=#2026-06-01# " + words, "day terms"},
      {"update newstab set dtime='2026-03-01 18:00:00' where id % 5 = 1",
       news + " dtime>=#2026-03-01 12:00# and dtime<=#2026-06-01# " + words, "day terms"},
      {"update newstab set dtime='2026-3-5 10:00' where id % 13 = 2", news + " dtime>=#2026-03-01# " + words, "day terms"},
      {"update newstab set dtime=46100.25 where id % 17 = 3", news + " dtime>=#2026-03-01# " + words, "day terms"},
      {"update newstab set dtime='2026-02-30 10:00:00' where id % 19 = 4", news + " dtime<#2026-04-15# " + words,
       "day terms"},
      {"update newstab set dtime='2026-04-01' where id % 23 = 5",
       news + " dtime>=#2026-02-01# and dtime>=#2026-04-01 06:00# " + words, "day terms"},  // two lower bounds
      {"", news + " dtime>=#2026-06-01# and dtime<#2026-03-01# " + words, "day terms"},  // no day at all
      {"", news + " dtime>='2026-02-30' " + words, "items"},  // a bound that is no day
      {"update newstab set dtime=jet_now(-(id % 6) * 0.7) where id % 4 = 0",
       "select count(1) as tot from newstab where dtime>now()-3 " + words, "day terms"},
      {"update newstab set dtime='2026-05-01 09:00:00' where id % 29 = 6",
       "select count(1) as tot from newstab where newstype='微博' and dtime<'2026-05-01 12:00:00' " + words, "day terms"},
      // The overview's count line with the search panel's filter: the page's window
      // from now and the panel's dates.
      {"", news + " dtime>now()-2 and dtime>=#2000-01-01# and dtime<#2030-01-01# " + words, "day terms"},
      {"", news + " dtime>now()-1 and dtime>=#2026-12-01# and dtime<#2030-01-01# " + words, "day terms"},
      // A bound's day of items at every hour, and texts of no real day between that
      // day and the next as texts ("2026-03-0z" lies between "2026-03-09" and
      // "2026-03-10"), a day without time, the next day at midnight.
      {"update newstab set dtime='2026-03-09 '||printf('%02d',id % 24)||':30:00' where id % 7 = 1",
       news + " dtime>=#2026-03-09 12:00# and dtime<=#2026-03-10# " + words, "day terms"},
      {"update newstab set dtime='2026-03-0z' where id % 31 = 8",
       news + " dtime>=#2026-03-09 12:00# and dtime<=#2026-03-10# " + words, "day terms"},
      {"update newstab set dtime='2026-03-10' where id % 37 = 9",
       news + " dtime>#2026-03-09 12:30# and dtime<=#2026-03-10# " + words, "day terms"},
      {"update newstab set dtime='2026-03-10 00:00:00' where id % 41 = 10",
       news + " dtime>=#2026-03-09# and dtime<#2026-03-10# " + words, "day terms"},
      {"", news + " dtime>=#2026-03-09 23:00# and dtime>#2026-03-09 06:00# and dtime<#2026-03-09 23:59# " + words,
       "day terms"},  // one day for both ends
      // A word few items hold: its items of the bounds' days are read instead.
      {"update newstab set bt='台风来了', dtime='2026-03-09 1'||(id % 3)||':00:00' where id % 50 = 3",
       news + " dtime>=#2026-03-09 12:00# and dtime<=#2026-03-10# and  ( instr(1,LCase(bt),LCase('台风'),0)<>0 or "
              "instr(1,LCase(title),LCase('台风'),0)<>0)",
       "day terms, read"},
      // Words of bt and title over every kind: the whole days from the terms by day.
      {"", "select count(1) as tot from clsnewstab where dtime>=#2026-03-09 12:00# and dtime<=#2026-03-10# " + words,
       "day terms"},
      {"", "select count(1) as tot from newstab where dtime>=#2026-02-01# and dtime<#2026-06-01 08:00# " + words,
       "day terms"},
      {"update newstab set dtime='2026-04-15 10:00:00' where id % 47 = 12",
       "select count(1) as tot from newstab where dtime>#2026-04-15 09:00# and dtime<#2026-09-01# " + words,
       "day terms"},
      {"update newstab set dtime='2026-04-15 10:00:00' where id % 47 = 12",
       "select count(1) as tot from newstab where dtime>#2026-04-15 09:00# and dtime<#2026-09-01# " + words,
       "day terms"},
      // The word moved from bt and title to the summary, and back; two words; items gone.
      {"update newstab set bt='今日', title='今日', nrzy='市场' where id % 43 = 11",
       "select count(1) as tot from newstab where dtime>=#2026-01-15# " + words, "day terms"},
      {"", "select count(1) as tot from newstab where dtime>=#2026-01-15# and  ( instr(1,LCase(bt),LCase('市'),0)<>0 or "
           "instr(1,LCase(nrzy),LCase('市'),0)<>0)",
       "days"},  // the summary is not among the terms by day
      {"", "select count(1) as tot from newstab where dtime>=#2026-01-15# and  instr(1,LCase(title),LCase('市'),0)<>0",
       "days"},  // nor the title alone
      {"update newstab set bt='市场', title='市场' where id % 43 = 11",
       "select count(1) as tot from newstab where dtime>=#2026-01-15# " + words +
           " and  ( instr(1,LCase(bt),LCase('场'),0)<>0 or instr(1,LCase(title),LCase('场'),0)<>0)",
       "day terms"},
      {"delete from newstab where id % 53 = 13",
       "select count(1) as tot from clsnewstab where dtime>now()-3 and dtime>=#2026-01-01# " + words, "day terms"},
      {"update newstab set dtime='2026-03-0z' where id % 59 = 14",
       "select count(1) as tot from newstab where dtime>=#2026-03-01 06:00# and dtime<=#2026-03-10 06:00# " + words,
       "day terms"},
      {"", "select count(1) as tot from newstab where dtime>=#2026-03-09 23:00# and dtime<#2026-03-09 23:59# " + words,
       "day terms"},  // one day for both ends
      {"", "select count(1) as tot from newstab where dtime>=#2026-06-01# and dtime<#2026-03-01# " + words,
       "day terms"},  // no day at all
      {"", "select count(1) as tot from newstab where dtime>=#2026-03-09 12:00# and dtime<=#2026-03-10# and  ( "
           "instr(1,LCase(bt),LCase('台风'),0)<>0 or instr(1,LCase(title),LCase('台风'),0)<>0)",
       "day terms, read"},
      // Kinds as the column compares them (any case of Latin letters alike), and a kind
      // stored as bytes, which no text kind equals.
      {"update newstab set newstype='News' where id % 67 = 16",
       "select count(1) as tot from newstab where newstype in ('NEWS','新闻') and dtime>=#2026-02-01# " + words,
       "day terms"},
      {"update newstab set newstype=cast('新闻' as blob) where id % 61 = 15", news + " dtime>=#2026-02-01# " + words,
       "items", "day terms"},
      {"update newstab set newstype='新闻' where typeof(newstype)='blob'", news + " dtime>=#2026-02-01# " + words,
       "day terms"},
      // Whole-archive counts of one word from its lists alone, among items of no real
      // day (NULL, a number, no such day), after the word was written into items taken
      // in and taken out of others, kinds changed, items deleted.
      {"", everything + words.substr(5), "term lists"},
      {"update newstab set bt='市', title='无' where id % 71 = 17", news + words.substr(5), "term lists"},
      {"update newstab set bt='今日', title='无' where id % 73 = 18", everything + words.substr(5), "term lists"},
      {"delete from newstab where id % 79 = 19", news + words.substr(5), "term lists"},
      {"update newstab set newstype='论坛' where id % 83 = 20",
       "select count(1) as tot from newstab where newstype in ('新闻','论坛') and " + market, "term lists"},
      {"delete from newstab where bt like '市场%' and id % 3 = 0", news + market, "term lists"},
      {"update newstab set title='市场' where bt='今日'", "select count(1) as tot from newstab where newstype='微博' and " +
                                                           market, "term lists"},
  };
  // Each count with the items the change wrote still pending, then with them indexed.
  for (const auto& c : cases) {
    if (*c.change) Exec(h, c.change);
    for (const char* state : {"pending", "indexed"}) {
      if (state[0] == 'i') IndexAllPendingItems(db);
      const std::string scan = TranslateJet(c.count).sql;
      const std::string planned = fulltext::PlanQuery(h, scan);
      const bool days = planned.find("{itemday}") != std::string::npos;
      const bool dayTerms = planned.find("newstab_fts_days") != std::string::npos;
      const bool termsAlone = dayTerms && planned.find("from newstab_fts_days where") == std::string::npos &&
                              planned.find("cross join newstab") == std::string::npos;
      const std::string plan = termsAlone                                                        ? "term lists"
                               : dayTerms && planned.find("cross join newstab") != std::string::npos ? "day terms"
                               : dayTerms                                                        ? "day terms, read"
                               : days && planned.find("cross join newstab") != std::string::npos ? "days"
                               : days                                                          ? "days, read"
                               : planned.find("from newstab_fts") != std::string::npos         ? "index"
                                                                                               : "items";
      EXPECT_EQ(plan, state[0] == 'p' && c.whilePending ? c.whilePending : c.plan)
          << state << ": " << c.change << "\n" << planned;
      EXPECT_EQ(Ids(h, planned), Ids(h, scan)) << state << ": " << c.change << "\n" << planned;
    }
  }
}

// A count that the index answers because of what the archive holds now (its kinds,
// categories, dates) is planned again at every run on the same connection: after the
// archive changed (through this connection or another) it is the scan's number still.
TEST(StoreFulltextPlan, ACountFromTheIndexFollowsTheArchiveOnOneConnection) {
  TempProgramFolder folder;
  Connection db(folder.DbPath());
  sqlite3* h = db.Handle();
  Exec(h, "insert into clstab(clsid,cls,iord) values(1,'一',1)");
  Exec(h, "insert into keystrings(keyword,clsid,isvalid) values('苹果',1,1)");
  for (int i = 0; i < 40; ++i)
    Exec(h, std::string("insert into newstab(keyword,newstype,bt,title,dtime) values('苹果',") +
                (i % 2 ? "'新闻'" : "'论坛'") + ",'市场行情','市场行情','2026-03-0" + std::to_string(1 + i % 9) +
                " 08:00:00')");
  IndexAllPendingItems(db);
  const std::string count =
      "select count(1) as tot from newstab where newstype in ('新闻','论坛') and dtime>=#2026-01-01# and "
      " instr(1,LCase(bt),LCase('市场'),0)<>0";
  // The same in bt and title: counted from the word's lists by day and kind.
  const std::string inTitles =
      "select count(1) as tot from newstab where newstype in ('新闻','论坛') and  ( instr(1,LCase(bt),LCase('市场'),0)<>0 "
      "or instr(1,LCase(title),LCase('市场'),0)<>0)";
  auto countedOf = [&](const std::string& sql) -> std::int64_t { return db.Open(Utf8ToGbk(sql))["tot"].AsInt(); };
  auto scannedOf = [&](const std::string& sql) { return Ids(h, TranslateJet(sql).sql).front(); };
  auto counted = [&] { return std::make_pair(countedOf(count), countedOf(inTitles)); };
  auto scanned = [&] { return std::make_pair(scannedOf(count), scannedOf(inTitles)); };
  ASSERT_EQ(counted(), std::make_pair(std::int64_t{40}, std::int64_t{40}));
  ASSERT_NE(fulltext::PlanQuery(h, TranslateJet(count).sql).find("from newstab_fts"), std::string::npos);
  ASSERT_NE(fulltext::PlanQuery(h, TranslateJet(inTitles).sql).find("newstab_fts_days_vocab"), std::string::npos);
  // The plan's checks are kept while the file is the same: changes committed by another
  // connection, and changes of this one that a rollback took back, are seen too.
  Connection other(folder.DbPath());
  enum By { kThis, kOther, kRolledBack };
  const struct {
    By by;
    const char* change;
  } changes[] = {
      {kOther, "insert into newstab(keyword,newstype,bt,title,dtime) values('苹果','新闻','市场','市场','2025-12-31 08:00:00')"},
      {kThis, "delete from newstab where dtime<'2026-01-01'"},
      {kOther, "update newstab set newstype='新闻稿' where id % 4 = 0"},  // a kind that holds another's term
      {kRolledBack, "update newstab set newstype='论坛' where newstype='新闻稿'"},
      {kThis, "update newstab set newstype='论坛' where newstype='新闻稿'"},
      {kThis, "insert into newstab(keyword,newstype,bt,title,dtime) values('苹果',NULL,'市场','市场','2026-03-02 08:00:00')"},
  };
  for (const auto& c : changes) {
    EXPECT_EQ(counted(), scanned()) << "before: " << c.change;
    if (c.by == kRolledBack) {
      Exec(h, "begin");
      Exec(h, c.change);
      EXPECT_EQ(counted(), scanned()) << "in the transaction: " << c.change;
      Exec(h, "rollback");
    } else {
      Exec(c.by == kOther ? other.Handle() : h, c.change);
    }
    EXPECT_EQ(counted(), scanned()) << c.change;
  }
}

// The store's own choice through a connection (rare words by the index, common ones
// by the scan) gives the same rows; text of the programs is GBK.
TEST_F(StoreFulltext, SearchesThroughTheConnectionChooseAPlanAndKeepTheRows) {
  for (const char* word : {"市场", "iPhone", "arke", "不存在的词", "<em>", "A股"}) {
    for (const auto& jet : SearchStatements(word)) {
      std::vector<std::int64_t> got;
      for (Recordset rs = db->Open(Utf8ToGbk(jet)); !rs.Eof(); rs.Next())
        got.push_back(rs[rs.FieldName(0)].AsInt());  // the id, or the count
      EXPECT_EQ(got, Ids(db->Handle(), TranslateJet(jet).sql)) << word << ": " << jet;
    }
  }
}

// Every change of an item reaches the index: in the same statement the item changed
// leaves the index and becomes pending, and the writer's next batch indexes it; the
// index then agrees with the items (FTS5's own check against the external content),
// and searches give the rows of the scan before and after.
TEST_F(StoreFulltext, IndexAndCountsFollowInsertsUpdatesAndDeletes) {
  sqlite3* h = db->Handle();
  Exec(h, "update newstab set bt='苹果公司 supermarket', title=title||' 新' where id % 7 = 0");
  Exec(h, "update newstab set zt=1 where id % 5 = 0");
  Exec(h, "update newstab set nrzy=NULL, source='路透' where id % 11 = 0");
  Exec(h, "delete from newstab where id % 13 = 0");
  Exec(h, "delete from blogstab where id % 2 = 0");
  Exec(h, "update blogstab set title='市场 market' where id % 3 = 0");
  const auto search = [&](const char* when) {
    for (const char* word : {"苹果", "arke", "市场", "路透", "新"})
      for (const auto& jet : SearchStatements(word)) {
        const std::string scan = TranslateJet(jet).sql;
        EXPECT_EQ(Ids(h, fulltext::PlanQuery(h, scan, fulltext::WordPlan::Index)), Ids(h, scan)) << when << word;
      }
  };
  // Changed text is pending; a change of another column (zt) leaves the item indexed.
  EXPECT_EQ(Ids(h, "select count(1) from newstab_fts_pending where id % 5 = 0 and id % 7 <> 0 and id % 11 <> 0").at(0),
            0);
  EXPECT_FALSE(PendingItems(h, "newstab").empty());
  search("pending: ");
  EXPECT_GT(IndexAllPendingItems(*db), 0);
  EXPECT_TRUE(PendingItems(h, "newstab").empty());
  EXPECT_TRUE(PendingItems(h, "blogstab").empty());
  Exec(h, "insert into newstab_fts(newstab_fts) values('integrity-check')");
  Exec(h, "insert into blogstab_fts(blogstab_fts) values('integrity-check')");
  search("indexed: ");
  // Rolled back, a change leaves nothing behind in the index.
  Exec(h, "begin");
  Exec(h, "insert into newstab(keyword,bt,title) values('k','回滚的标题','回滚的标题')");
  Exec(h, "rollback");
  EXPECT_TRUE(Ids(h, "select rowid from newstab_fts where newstab_fts match '\"回滚\"'").empty());
  EXPECT_TRUE(PendingItems(h, "newstab").empty());
  Exec(h, "insert into newstab_fts(newstab_fts) values('integrity-check')");
}

// A purge of many items merges the index's delete markers in afterwards, in steps;
// the index then still agrees with the items and searches give the rows of the scan.
// A small delete leaves the merging to FTS5.
TEST_F(StoreFulltext, APurgeOfManyItemsMergesTheIndexAndKeepsTheRows) {
  sqlite3* h = db->Handle();
  int merges = 0;
  db->SetStatementObserver([&](std::string_view sql) { merges += sql.find("'merge'") != std::string_view::npos; });
  ASSERT_LT(DeleteInBatches(*db, "newstab", "id % 100 = 1", 50), kMergeAfterDeletedRows);
  EXPECT_EQ(merges, 0);
  const int purged = DeleteInBatches(*db, "newstab", "id % 3 <> 0", 100);
  ASSERT_GE(purged, kMergeAfterDeletedRows);
  EXPECT_GT(merges, 1);  // steps until one finds nothing left
  db->SetStatementObserver(nullptr);
  EXPECT_EQ(MergeFulltextInSteps(*db, "newstab").steps, 0);  // nothing was left
  Exec(h, "insert into newstab_fts(newstab_fts) values('integrity-check')");
  for (const char* word : {"市场", "arke", "新浪", "<em>", "A股", "不存在的词"})
    for (const auto& jet : SearchStatements(word)) {
      const std::string scan = TranslateJet(jet).sql;
      EXPECT_EQ(Ids(h, fulltext::PlanQuery(h, scan, fulltext::WordPlan::Index)), Ids(h, scan)) << word;
    }
}

// Each merge step is a transaction of its own: another writer finds the file's lock
// free between two steps, and the index stays whole.
TEST_F(StoreFulltext, AnotherWriterFindsTheLockFreeBetweenMergeSteps) {
  // Deletes of their own, left unmerged: segments of markers for the steps to merge.
  Exec(db->Handle(), "insert into newstab_fts(newstab_fts, rank) values('automerge', 0)");
  for (int k = 0; k < 8; ++k) Exec(db->Handle(), "delete from newstab where id % 16 = " + std::to_string(k));
  Connection other(folder.DbPath());
  sqlite3_busy_timeout(other.Handle(), 0);  // no waiting: the lock is either free or not
  int steps = 0, othersWrites = 0;
  db->SetStatementObserver([&](std::string_view sql) {
    if (sql.find("'merge'") == std::string_view::npos || ++steps == 1) return;
    other.Execute("update newstab set zt=1 where id % 4 = 1");
    ++othersWrites;
  });
  const FulltextMergeSteps merged = MergeFulltextInSteps(*db, "newstab", 1);  // small steps: several of them
  db->SetStatementObserver(nullptr);
  EXPECT_TRUE(merged.done);
  EXPECT_GT(merged.steps, 1);
  EXPECT_EQ(othersWrites, steps - 1);
  Exec(db->Handle(), "insert into newstab_fts(newstab_fts) values('integrity-check')");
}

// The plan follows the word's frequency: a rare word is looked up in the index; a
// common one is left to the walk in time order when the statement stops after a page,
// and to the date range when the range holds fewer items than the word.
TEST(StoreFulltextPlan, RareWordsByTheIndexCommonWordsByTheWalk) {
  TempProgramFolder folder;
  Connection db(folder.DbPath());
  sqlite3* h = db.Handle();
  Exec(h,
       "with recursive n(i) as (select 0 union all select i+1 from n where i<19999) "
       "insert into newstab(keyword,bt,title,dtime,newstype) select 'k', '常见标题' || case when i%5000=0 then "
       "' 少见' else '' end, 't', datetime('2026-11-01', '+'||(i%30)||' days', '+'||(i%86400)||' seconds'), '新闻' "
       "from n");
  IndexAllPendingItems(db);
  const struct {
    const char* word;
    const char* shape;  // where the conditions go: "top" (a page), "count"
    const char* range;  // dtime conditions
    bool index;
  } cases[] = {
      {"少见", "top", "", true},
      {"常见", "top", "", false},
      {"少见", "count", "", true},
      {"少见", "count", " and dtime>='2026-11-29'", true},
      {"常见", "count", " and dtime>='2026-11-29'", true},  // one day of thirty: by the items' days
      {"标题", "top", " and dtime>='2026-11-29'", false},
  };
  for (const auto& c : cases) {
    const std::string where = " where (instr(lower(lower(bt)),lower(lower('" + std::string(c.word) +
                              "')))<>0 or instr(lower(lower(title)),lower(lower('" + c.word + "')))<>0)" + c.range;
    const std::string sql = std::string(c.shape) == "top"
                                ? "select id from newstab" + where + " order by dtime desc limit 200"
                                : "select count(1) as tot from newstab" + where;
    const std::string planned = fulltext::PlanQuery(h, sql);
    EXPECT_EQ(planned.find("MATCH") != std::string::npos, c.index) << planned;
    EXPECT_EQ(Ids(h, planned), Ids(h, sql)) << planned;
  }
}

// The newest items of a category holding the words (an overview's block): where the
// category and the words are common, the time index is walked once; rare words are
// looked up in the index; a small category keeps the walks per keyword. The rows and
// their order are those of the statement as written, with keywords written in another
// case than the category lists them, a keyword listed twice, one in two categories.
TEST(StoreFulltextPlan, TheNewestOfACategoryByTheTimeIndexWhereItReadsFewer) {
  TempProgramFolder folder;
  Connection db(folder.DbPath());
  sqlite3* h = db.Handle();
  Exec(h, "insert into clstab(clsid,cls,iord) values(1,'一',1),(2,'二',2),(3,'三',3)");
  Exec(h, "insert into keystrings(keyword,clsid,isvalid) values('Apple',1,1),('橙子',1,1),('APPLE',1,1),('梨',2,1),"
          "('橙子',3,1)");
  Exec(h,
       "with recursive n(i) as (select 0 union all select i+1 from n where i<2999) "
       "insert into newstab(keyword,bt,title,dtime,newstype) select case when i%100=0 then '梨' when i%4=1 then "
       "'apple' when i%2=1 then 'Apple' else '橙子' end, case when i%5<3 then '市场行情' else '今日' end || case when "
       "i%1000=7 then '台风' else '' end, 't', datetime('2026-11-01', '+'||(i%30)||' days', '+'||(i*7%86400)||' "
       "seconds'), case i%3 when 0 then '新闻' when 1 then '论坛' else '博客' end from n");
  IndexAllPendingItems(db);
  const std::string columns = "select top 10 keyword,title,bt,id,dtime,clsid,newstype from clsnewstab where ";
  auto words = [](const char* w) {
    return std::string(" and  ( instr(1,LCase(bt),LCase('") + w + "'),0)<>0 or instr(1,LCase(title),LCase('" + w +
           "'),0)<>0)";
  };
  const std::string web = "newstype in ('论坛','博客','贴吧') and newstype<>'新闻' ";
  const struct {
    std::string where;
    const char* plan;  // "walk" (the time index), "index" (the words looked up), "keywords"
  } cases[] = {
      {"newstype='新闻' and clsid=1" + words("市场"), "walk"},
      {web + " and dtime>#2026-11-10 12:00# and dtime<#2026-11-25#" + words("市场") + "  and clsid=1", "walk"},
      {web + words("市场") + " and clsid=3", "walk"},
      {"newstype='新闻' and clsid=1" + words("台风"), "index"},
      {"newstype='新闻' and clsid=2" + words("市场"), "keywords"},  // a small category
      {"newstype='新闻' and clsid=1 and zt=0" + words("市场"), "keywords"},
      {"newstype='新闻' and clsid=1", "keywords"},  // no words
  };
  for (const auto& c : cases) {
    const std::string scan = TranslateJet(columns + c.where + " order by dtime  desc,id desc").sql;
    const std::string planned = fulltext::PlanQuery(h, scan);
    const std::string plan = planned.find("newstab_time") != std::string::npos ? "walk"
                             : planned.find("MATCH") != std::string::npos      ? "index"
                                                                               : "keywords";
    EXPECT_EQ(plan, c.plan) << planned;
    const auto expected = Ids(h, "select id from (" + scan + ")");
    EXPECT_FALSE(expected.empty()) << scan;
    EXPECT_EQ(Ids(h, "select id from (" + planned + ")"), expected) << planned;
  }
}

// The blocks of an overview with rare words (the newest items of a category and kind
// holding them in the page's window): the items holding the words inside the window
// are read once and kept for the blocks that follow. Each block gives the rows of the
// statement as written, in order: between blocks, and where the file or the clock
// changes between the plan of a block and its run (another connection's commit, this
// connection's own write, the clock set back so that the window widens).
TEST(StoreFulltextPlan, BlocksOfOneWindowShareTheItemsHoldingRareWords) {
  TempProgramFolder folder;
  Connection db(folder.DbPath());
  sqlite3* h = db.Handle();
  SetFixedNow(DateTime::FromParts(2026, 12, 1, 12, 0, 0));
  Exec(h, "insert into clstab(clsid,cls,iord) values(1,'一',1),(2,'二',2),(3,'三',3)");
  Exec(h, "insert into keystrings(keyword,clsid,isvalid) values('k1',1,1),('K1b',1,1),('k2',2,1),('k3',3,1)");
  Exec(h,
       "with recursive n(i) as (select 0 union all select i+1 from n where i<2999) "
       "insert into newstab(keyword,bt,title,dtime,newstype) select case i%4 when 0 then 'k1' when 1 then 'k1b' "
       "when 2 then 'k2' else 'k3' end, '今日' || case when i%19=7 then '台风' else '' end || case when i%3=0 then "
       "'市场' else '' end, 't', datetime('2026-12-01 12:00:00', '-'||(i%60)||' days', '-'||(i*37%86400)||' "
       "seconds'), case i%3 when 0 then '新闻' when 1 then '论坛' else '博客' end from n");
  // One on the window's own bound, which the window takes in.
  Exec(h, "insert into newstab(keyword,bt,title,dtime,newstype) values('k2','台风过境','t','2026-11-25 06:00:00','新闻')");
  IndexAllPendingItems(db);
  auto block = [](int category, bool news, const char* dates, const char* word) {
    const std::string kinds = news ? "newstype='新闻'" : "newstype in ('论坛','博客') and newstype<>'新闻' ";
    return TranslateJet("select top 10 keyword,title,bt,id,dtime,clsid,newstype from clsnewstab where " + kinds +
                        " and dtime>now()-10 and clsid=" + std::to_string(category) + " and " + dates +
                        " and  ( instr(1,LCase(bt),LCase('" + word + "'),0)<>0 or instr(1,LCase(title),LCase('" +
                        word + "'),0)<>0)  order by dtime  desc,id desc")
        .sql;
  };
  const char* const windows[] = {"dtime>=#2000-01-01# and dtime<#2026-12-02#",
                                 "dtime>=#2026-11-25 06:00:00# and dtime<#2026-12-02#"};
  auto rows = [&](const std::string& sql) { return Ids(h, "select id from (" + sql + ")"); };
  // Every block of both windows, planned and run at once.
  auto everyBlock = [&](const char* when) {
    SCOPED_TRACE(when);
    int found = 0;
    for (const char* dates : windows)
      for (int category = 1; category <= 3; ++category)
        for (bool news : {true, false}) {
          const std::string scan = block(category, news, dates, "台风");
          const std::string planned = fulltext::PlanQuery(h, scan);
          EXPECT_NE(planned.find("newsdesk_word_window"), std::string::npos) << planned;
          const auto expected = rows(scan);
          found += !expected.empty();
          EXPECT_EQ(rows(planned), expected) << planned;
        }
    EXPECT_GE(found, 10);
  };
  everyBlock("as filled");
  // A common word keeps the walks.
  EXPECT_EQ(fulltext::PlanQuery(h, block(1, true, windows[0], "市场")).find("newsdesk_word_window"), std::string::npos);

  // Changes between a block's plan and its run: the newest item of the category
  // written by another connection (pending), written and indexed by it, then by this one; the clock set back
  // five days (the whole-archive window takes in five more days of items).
  const std::string newest = "values('k1','台风又来','t','2026-12-01 11:00:00','新闻')";
  const std::function<void()> changes[] = {
      [&] {
        Connection other(folder.DbPath());
        Exec(other.Handle(), "insert into newstab(keyword,bt,title,dtime,newstype) " + newest);
      },
      [&] {
        Connection other(folder.DbPath());
        Exec(other.Handle(), "insert into newstab(keyword,bt,title,dtime,newstype) " + newest);
        IndexAllPendingItems(other);
      },
      [&] {
        Exec(h, "insert into newstab(keyword,bt,title,dtime,newstype) " + newest);
        IndexAllPendingItems(db);
      },
      [&] { SetFixedNow(DateTime::FromParts(2026, 11, 26, 12, 0, 0)); },
  };
  for (const auto& change : changes) {
    const std::string scan = block(1, true, windows[0], "台风");
    const std::string planned = fulltext::PlanQuery(h, scan);
    ASSERT_NE(planned.find("newsdesk_word_window"), std::string::npos) << planned;
    const auto before = rows(scan);
    change();
    const auto expected = rows(scan);
    EXPECT_NE(expected, before) << "the change shows in the block";
    EXPECT_EQ(rows(planned), expected) << planned;
  }
  // An item moved into the window and an item taken out of it, between blocks.
  Exec(h, "update newstab set dtime='2026-11-30 09:00:00' where id=(select min(id) from newstab where bt like "
          "'%台风%' and dtime<'2026-11-01')");
  Exec(h, "delete from newstab where id=(select max(id) from newstab where bt like '%台风%' and dtime>'2026-11-20')");
  everyBlock("after an update and a delete");
  IndexAllPendingItems(db);
  everyBlock("indexed again");
  ClearFixedNow();
}

// A block planned a second time soon after (a page built again) keeps the plan it was
// given, whatever the file's rows did in between: pending items that hold the words
// or not, items taken in between two builds, another connection's items between the
// plan and its run, a delete. Each plan gives the rows of the statement as written
// after every change. A change of the schema (the category view no longer the one the
// walk is written for) makes the block planned anew.
TEST(StoreFulltextPlan, ABlockPlannedAgainSoonKeepsItsPlanAndTheRowsOfTheStatement) {
  TempProgramFolder folder;
  Connection db(folder.DbPath());
  sqlite3* h = db.Handle();
  Exec(h, "insert into clstab(clsid,cls,iord) values(1,'一',1),(2,'二',2)");
  Exec(h, "insert into keystrings(keyword,clsid,isvalid) values('Apple',1,1),('橙子',1,1),('梨',2,1)");
  Exec(h,
       "with recursive n(i) as (select 0 union all select i+1 from n where i<2999) "
       "insert into newstab(keyword,bt,title,dtime,newstype) select case when i%100=0 then '梨' when i%2=1 then "
       "'apple' else '橙子' end, case when i%5<3 then '市场行情' else '今日' end || case when i%1000=7 then '台风' "
       "else '' end, 't', datetime('2026-11-01', '+'||(i%30)||' days', '+'||(i*7%86400)||' seconds'), case i%3 "
       "when 0 then '新闻' when 1 then '论坛' else '博客' end from n");
  IndexAllPendingItems(db);
  auto block = [](const char* word) {
    return TranslateJet(std::string("select top 10 keyword,title,bt,id,dtime,clsid,newstype from clsnewstab where "
                                    "newstype='新闻' and clsid=1 and  ( instr(1,LCase(bt),LCase('") +
                        word + "'),0)<>0 or instr(1,LCase(title),LCase('" + word +
                        "'),0)<>0)  order by dtime  desc,id desc")
        .sql;
  };
  auto rows = [&](const std::string& sql) { return Ids(h, "select id from (" + sql + ")"); };
  auto insert = [](sqlite3* on, const char* bt) {
    Exec(on, std::string("insert into newstab(keyword,bt,title,dtime,newstype) values('Apple','") + bt +
                 "','t','2026-12-20 08:00:00','新闻')");
  };
  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"a pending item holding the words", [&] { insert(h, "市场台风快讯"); }},
      {"a pending item without them", [&] { insert(h, "今日快讯"); }},
      {"taken in between two builds", [&] { IndexAllPendingItems(db); }},
      {"another connection's item, pending",
       [&] {
         Connection other(folder.DbPath());
         insert(other.Handle(), "台风登陆，市场震动");
       }},
      {"another connection's item, taken in",
       [&] {
         Connection other(folder.DbPath());
         insert(other.Handle(), "市场观察台风");
         IndexAllPendingItems(other);
       }},
      {"the newest item deleted", [&] { Exec(h, "delete from newstab where id=(select max(id) from newstab)"); }},
  };
  const struct {
    const char* word;
    const char* shows;  // what the first plan reads: the time index, or the words' index
  } words[] = {{"市场", "newstab_time"}, {"台风", "MATCH"}};
  for (const auto& w : words) {
    const std::string scan = block(w.word);
    const std::string first = fulltext::PlanQuery(h, scan);
    ASSERT_NE(first.find(w.shows), std::string::npos) << first;
    for (const auto& c : changes) {
      SCOPED_TRACE(std::string(w.word) + ": " + c.what);
      const std::string planned = fulltext::PlanQuery(h, scan);  // planned, then run after the change
      EXPECT_EQ(planned, first);
      c.change();
      const auto expected = rows(scan);
      EXPECT_FALSE(expected.empty());
      EXPECT_EQ(rows(planned), expected) << planned;
      EXPECT_EQ(rows(fulltext::PlanQuery(h, scan)), expected);
    }
  }
  // The view written otherwise: the walk, written for the shipped view, is not taken.
  std::string view;
  {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "select sql from sqlite_master where name='clsnewstab'", -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW) view = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  ASSERT_NE(view.find("clsnewstab as SELECT"), std::string::npos) << view;
  std::string otherwise = view;
  otherwise.replace(otherwise.find("clsnewstab as SELECT"), 20, "clsnewstab AS SELECT");
  Exec(h, "drop view clsnewstab");
  Exec(h, otherwise);
  const std::string scan = block("市场");
  const std::string again = fulltext::PlanQuery(h, scan);
  EXPECT_EQ(again.find("newstab_time"), std::string::npos) << again;
  EXPECT_EQ(rows(again), rows(scan));
  // Inside a transaction a window's items are not kept: a block of a window with a rare
  // word is looked up in the index all the same.
  Exec(h, "begin");
  const std::string windowed =
      TranslateJet("select top 10 keyword,title,bt,id,dtime,clsid,newstype from clsnewstab where newstype='新闻' "
                   "and clsid=1 and dtime>=#2026-11-05# and dtime<#2026-12-31# and  ( instr(1,LCase(bt),LCase('台风'),0)"
                   "<>0 or instr(1,LCase(title),LCase('台风'),0)<>0)  order by dtime  desc,id desc")
          .sql;
  const std::string inTransaction = fulltext::PlanQuery(h, windowed);
  EXPECT_NE(inTransaction.find("MATCH"), std::string::npos) << inTransaction;
  EXPECT_EQ(inTransaction.find("newsdesk_word_window"), std::string::npos) << inTransaction;
  EXPECT_EQ(rows(inTransaction), rows(windowed));
  Exec(h, "commit");
}

// The states the kept counts are checked in: the items the last changes wrote all
// pending, some of them taken in by a small batch, all taken in.
const char* const kCountStates[] = {"pending", "partly taken in", "taken in"};
void TakeInItems(Connection& db, const char* state) {
  if (state[0] == 'p' && state[1] == 'a') IndexPendingItems(db, "newstab", 37);
  if (state[0] == 't') IndexAllPendingItems(db);
}

// The counts of the overview pages, read from the kept numbers, are those of counting
// the items: by kind, keyword (any case) and category, with items of keywords that
// are gone, keywords listed twice, and items without kind or keyword; with the items
// written since the writer's last batch pending (new, changed, deleted, an id given
// again), partly taken in, and taken in.
TEST(StoreKeptCounts, CountsAreThoseOfTheItems) {
  TempProgramFolder folder;
  Connection db(folder.DbPath());
  sqlite3* h = db.Handle();
  for (const char* sql : {
           "insert into clstab(clsid,cls,iord) values(1,'一',1),(2,'二',2)",
           "insert into keystrings(keyword,clsid,isvalid) values('苹果',1,1),('Apple',1,1),('橙子',2,1),('橙子',1,1)",
       })
    Exec(h, sql);
  const char* kinds[] = {"新闻", "微博", "博客", "论坛", "贴吧", nullptr};
  const char* keywords[] = {"苹果", "apple", "APPLE", "橙子", "已删除", nullptr};
  std::mt19937 rnd(5);
  Exec(h, "begin");
  for (int i = 0; i < 600; ++i) {
    const char* kind = kinds[rnd() % 6];
    const char* keyword = keywords[rnd() % 6];
    Exec(h, std::string("insert into newstab(keyword,newstype,bt,dtime) values(") +
                (keyword ? Sql(keyword) : "NULL") + "," + (kind ? Sql(kind) : "NULL") + ",'t','2026-01-01')");
  }
  Exec(h, "commit");
  const std::string T = "'新闻','论坛','贴吧','博客','微信'";
  const std::vector<std::string> counts = {
      "select count(1) as tot from newstab where newstype<>'微博'",
      "select count(1) as tot from newstab where newstype='微博'",
      "select count(1) as tot from newstab where newstype<>'微博' and keyword='APPLE'",
      "select count(1) as tot from clsnewstab where newstype='新闻' and newstype in (" + T + ") ",
      "select count(1) as tot from clsnewstab where newstype<>'新闻'  and newstype in (" + T +
          ") and newstype<>'微博' ",
      "select count(1) as tot from clsnewstab where  newstype<>'微博'  and newstype in (" + T + ")  ",
      "select count(1) as tot from clsnewstab where  newstype<>'微博'  and newstype in (" + T + ") and cls='一'  ",
      "select count(1) as tot from clsnewstab where newstype='微博' and cls='一'",
      "select count(1) as tot from clsnewstab where newstype<>'微博' and keyword='苹果'",
  };
  auto check = [&](const char* when) {
    for (const char* state : kCountStates) {
      TakeInItems(db, state);
      for (const auto& jet : counts) {
        const std::string scan = TranslateJet(jet).sql;
        const std::string kept = fulltext::PlanQuery(h, scan);
        EXPECT_NE(kept.find("_counts"), std::string::npos) << kept;
        EXPECT_EQ(Ids(h, kept), Ids(h, scan)) << when << ", " << state << ": " << jet;
        EXPECT_EQ(db.Scalar(Utf8ToGbk(jet)).raw(), Value(Ids(h, scan).at(0)).raw()) << when << ", " << state << ": " << jet;
      }
    }
  };
  check("after inserts");
  // Each change below meets items taken in and items the changes before left pending.
  Exec(h, "update newstab set newstype='微博' where id % 4 = 0");
  Exec(h, "update newstab set keyword='Apple' where id % 9 = 0");
  Exec(h, "update newstab set keyword=NULL where id % 10 = 0");
  Exec(h, "update newstab set zt=1");
  Exec(h, "update newstab set id=id+1000 where id % 25 = 0");
  check("after updates");
  Exec(h, "update newstab set newstype='论坛' where id % 6 = 0");
  Exec(h, "delete from newstab where id % 3 = 0");
  // Ids given again: below the batches' mark, and above it.
  Exec(h, "insert into newstab(id,keyword,newstype,bt,dtime) values(3,'苹果','新闻','t','2026-01-01'),"
          "(6,'橙子',NULL,'t','2026-01-01'),(1500,'APPLE','微博','t','2026-01-01')");
  check("after deletes");
  Exec(h, "update newstab set keyword='橙子' where id % 5 = 0");
  Exec(h, "delete from newstab");
  check("after deleting all");
  // A count with other conditions (a date, a word) counts the items.
  const std::string dated = TranslateJet("select count(1) as tot from newstab where newstype<>'微博' and dtime>now-15").sql;
  EXPECT_EQ(fulltext::PlanQuery(h, dated), dated);
}

// Counts of a date window read the kept counts per day for the days the window holds
// whole, and the items of the days it cuts and those whose dtime is no real day: with
// the clock at noon and at midnight, bounds on one side or both, of the clock or of
// dates, each count equals counting the items, after inserts, changes of date, keyword
// and kind, and deletes. Items lie on both sides of each midnight and on it; some have
// no date, or a date that is none ("2026-02-30", "2026-1-5", a number, a text that
// sorts among a cut day's items, "2026-01-0:").
TEST(StoreKeptCounts, WindowCountsAreThoseOfTheItems) {
  TempProgramFolder folder;
  Connection db(folder.DbPath());
  sqlite3* h = db.Handle();
  Exec(h, "insert into clstab(clsid,cls,iord) values(1,'一',1),(2,'二',2)");
  Exec(h, "insert into keystrings(keyword,clsid,isvalid) values('苹果',1,1),('Apple',1,1),('橙子',2,1),('橙子',1,1)");
  const char* kinds[] = {"'新闻'", "'微博'", "'论坛'", "NULL"};
  const char* keywords[] = {"'苹果'", "'APPLE'", "'橙子'", "'已删除'", "NULL"};
  const char* times[] = {"00:00:00", "00:00:01", "11:59:59", "12:00:00", "12:00:01", "23:59:59"};
  const char* odd[] = {"NULL", "'2026-02-30 08:00:00'", "'2026-1-5 08:00:00'", "20260105", "'2026-01-0:'",
                       "' 2026-01-05'", "'2026-01-07'", "'2026-01-09x'"};
  std::mt19937 rnd(7);
  auto insert = [&](int items) {
    Exec(h, "begin");
    for (int i = 0; i < items; ++i) {
      const std::string dtime = rnd() % 10 == 0 ? odd[rnd() % 8]
                                                : "'2026-01-" + std::string(rnd() % 2 ? "0" : "1") +
                                                      std::to_string(rnd() % 3) + " " + times[rnd() % 6] + "'";
      Exec(h, std::string("insert into newstab(keyword,newstype,bt,dtime) values(") + keywords[rnd() % 5] + "," +
                  kinds[rnd() % 4] + ",'t'," + dtime + ")");
    }
    Exec(h, "commit");
  };
  insert(800);
  const std::string T = "'新闻','论坛','贴吧','博客','微信'";
  const std::vector<std::string> counts = {
      "select count(1) as tot from clsnewstab where newstype in (" + T + ") and dtime>now()-5",
      "select count(1) as tot from clsnewstab where newstype='新闻' and dtime>now()-3 and clsid=1   ",
      "select count(1) as tot from clsnewstab where newstype in (" + T +
          ") and newstype<>'新闻'  and dtime>now()-2.5  and cls='一'",
      "select count(1) as tot from clsnewstab where dtime>now()-2 and dtime<now()-1",
      "select count(1) as tot from newstab where newstype='新闻' and dtime>now()-4 and keyword='APPLE'",
      "select count(1) as tot from newstab where dtime>=now()-6 and newstype<>'微博'",
      "select count(1) as tot from newstab where dtime<=now()-1 and (keyword is null or newstype is null)",
      "select count(1) as tot from newstab where dtime>=#2026-01-03# and dtime<#2026-01-08 12:00:00#",
      "select count(1) as tot from newstab where dtime>'2026-01-03 12:00:00' and dtime<='2026-01-03 23:59:59'",
      "select count(1) as tot from newstab where dtime>'2026-01-09 06:00:00' and dtime>now()-30",
      "select count(1) as tot from newstab where dtime>'2026-01-08' and dtime<'2026-01-04'",
      "select count(1) from newstab where dtime<now()",
  };
  // With the items the last change wrote still pending, then with them indexed.
  auto check = [&](const char* when) {
    for (const char* state : kCountStates) {
      TakeInItems(db, state);
      for (const char* now : {"2026-01-10 12:00:00", "2026-01-10 00:00:00"}) {
        DateTime t;
        ASSERT_TRUE(ParseDateTime(now, t));
        SetFixedNow(t);
        for (const auto& jet : counts) {
          const std::string scan = TranslateJet(jet).sql;
          const std::string planned = fulltext::PlanQuery(h, scan, fulltext::WordPlan::Index);
          EXPECT_NE(planned.find("daycounts"), std::string::npos) << planned;
          EXPECT_EQ(Ids(h, planned), Ids(h, scan)) << when << ", " << state << ", now " << now << ": " << jet;
        }
      }
      ClearFixedNow();
    }
  };
  check("after inserts");
  Exec(h, "update newstab set dtime='2026-01-06 00:00:00' where id % 5 = 0");
  Exec(h, "update newstab set dtime='2026-01-0:' where id % 7 = 0");
  Exec(h, "update newstab set dtime=NULL where id % 11 = 0");
  Exec(h, "update newstab set keyword='Apple' where id % 9 = 0");
  Exec(h, "update newstab set newstype='新闻' where id % 4 = 0");
  Exec(h, "update newstab set zt=1");
  Exec(h, "update newstab set id=id+1000 where id % 25 = 0");
  check("after updates");
  Exec(h, "update newstab set dtime='2026-01-08 08:00:00' where id % 6 = 0");
  Exec(h, "delete from newstab where id % 3 = 0");
  // Ids given again: below the batches' mark, and above it.
  Exec(h, "insert into newstab(id,keyword,newstype,bt,dtime) values(3,'苹果','新闻','t','2026-01-07 08:00:00'),"
          "(6,'橙子','论坛','t','2026-01-0:'),(1900,'APPLE','新闻','t','2026-01-09 13:00:00')");
  check("after deletes");
  // What the count reads for the whole days is the kept numbers: at noon, now()-5
  // cuts 5 January and holds 7 January whole.
  DateTime noon;
  ASSERT_TRUE(ParseDateTime("2026-01-10 12:00:00", noon));
  SetFixedNow(noon);
  const std::string window = TranslateJet("select count(1) as tot from newstab where dtime>now()-5").sql;
  const std::int64_t items = Ids(h, window).at(0);
  for (const char* day : {"2026-01-07", "2026-01-05"})
    Exec(h, std::string("update newstab_daycounts set n=n+1000 where rowid=(select min(rowid) from "
                        "newstab_daycounts where itemday='") + day + "')");
  EXPECT_EQ(Ids(h, fulltext::PlanQuery(h, window, fulltext::WordPlan::Index)).at(0), items + 1000);
  Exec(h, "update newstab_daycounts set n=n-1000 where n>1000");
  ClearFixedNow();
  Exec(h, "delete from newstab");
  check("after deleting all");
  EXPECT_EQ(Ids(h, "select count(1) from newstab_daycounts").at(0), 0) << "a day without items keeps no row";
  // A count of other conditions, or a window of a few items, counts the items.
  for (const char* jet : {"select count(1) as tot from newstab where dtime>now()-5 and zt=0",
                          "select count(1) as tot from newstab where dtime>now()-5 or newstype='新闻'",
                          "select count(1) as tot from newstab where dtime>cjdate"}) {
    const std::string scan = TranslateJet(jet).sql;
    EXPECT_EQ(fulltext::PlanQuery(h, scan, fulltext::WordPlan::Index), scan) << jet;
  }
  const std::string few = TranslateJet("select count(1) as tot from newstab where dtime>now()-5").sql;
  EXPECT_EQ(fulltext::PlanQuery(h, few), few);
}

// A later page of a list (the last r of the first n rows, newest first) reads the rows
// of its place in time order instead of all n: the same rows in the same order, for
// pages before, at and after the last one, full last pages, items of one time, without
// a time, of a number for a time, and with words and categories in the conditions.
TEST(StoreFulltextPlan, LaterPagesGiveTheRowsOfTheNestedSelect) {
  TempProgramFolder folder;
  Connection db(folder.DbPath());
  sqlite3* h = db.Handle();
  Exec(h, "insert into clstab(clsid,cls,iord) values(1,'一',1)");
  Exec(h, "insert into keystrings(keyword,clsid,isvalid) values('苹果',1,1)");
  const char* times[] = {"'2026-01-05 08:00:00'", "'2026-01-05 08:00:00'", "'2026-01-06 09:30:00'", "NULL",
                         "'2026-01-04 23:59:59'", "20260105", "'2026-01-07 00:00:00'"};
  std::mt19937 rnd(3);
  Exec(h, "begin");
  for (int i = 0; i < 70; ++i)
    Exec(h, std::string("insert into newstab(keyword,newstype,bt,title,dtime) values(") +
                (rnd() % 5 ? "'苹果'" : "'橙子'") + "," + (rnd() % 3 ? "'新闻'" : "'论坛'") + "," +
                (rnd() % 2 ? "'市场行情'" : "'天气'") + ",'t'," + times[rnd() % 7] + ")");
  Exec(h, "commit");
  const std::string C = "id,dtime,keyword,bt";
  const std::string froms[] = {
      "from newstab where keyword='苹果'",
      "from clsnewstab where newstype='新闻' and dtime>#2026-01-05# and keyword='苹果'",
      "from clsnewstab where newstype in ('新闻','论坛') and  instr(1,LCase(bt),LCase('市场'),0)<>0 ",
      "from newstab",
  };
  int planned = 0;
  for (const auto& from : froms)
    for (int size : {1, 4, 10})
      for (int page = 2; page <= 75 / size + 2; ++page)
        for (int r : {1, size / 2 + 1, size}) {
          const std::string jet = "select " + C + " from (select top " + std::to_string(r) + " " + C +
                                  " from ( select top " + std::to_string(size * page) + " " + C + " " + from +
                                  "   order by dtime  desc,id desc ) order by dtime,id )  order by dtime  desc,id desc ";
          const std::string nested = TranslateJet(jet).sql;
          const std::string plan = fulltext::PlanQuery(h, nested);
          planned += plan.find("offset") != std::string::npos;
          ASSERT_EQ(Ids(h, plan), Ids(h, nested)) << jet << "\n" << plan;
        }
  EXPECT_GT(planned, 400);
  // Another order, or other columns outside, keeps the nested select.
  for (const char* jet : {"select id from (select top 3 id from ( select top 9 id from newstab order by dtime desc ) "
                          "order by dtime )  order by dtime desc ",
                          "select id from (select top 3 id,dtime from ( select top 9 id,dtime from newstab order by "
                          "dtime desc,id desc ) order by dtime,id )  order by dtime  desc,id desc "}) {
    const std::string nested = TranslateJet(jet).sql;
    EXPECT_EQ(fulltext::PlanQuery(h, nested), nested) << jet;
  }
}

// An existing file without the index gets it from the upgrade, filled from its items,
// with the progress told; the index then agrees with the items.
TEST(StoreFulltextUpgrade, AFileWithoutTheIndexGetsItFilled) {
  TempProgramFolder folder;
  {
    Connection db(folder.DbPath());
    sqlite3* h = db.Handle();
    for (const char* name : {"newstab_fts_insert", "newstab_fts_delete", "newstab_fts_update",
                             "blogstab_fts_insert", "blogstab_fts_delete", "blogstab_fts_update"})
      Exec(h, std::string("drop trigger ") + name);
    Exec(h, "drop table newstab_fts");
    Exec(h, "drop table blogstab_fts");
    Exec(h, "drop view clsnewstab_counts");
    Exec(h, "drop table newstab_counts");
    Exec(h, "drop view clsnewstab_daycounts");
    Exec(h, "drop table newstab_daycounts");
    Exec(h, "begin");
    for (int i = 0; i < 45000; ++i)
      Exec(h, "insert into newstab(keyword,bt,title,newstype) values('k','第" + std::to_string(i) + "条 市场新闻','t','新闻')");
    Exec(h, "commit");
  }
  Connection db(folder.DbPath());
  std::vector<std::pair<std::int64_t, std::int64_t>> steps;
  ASSERT_TRUE(UpgradeSchema(db, {}, [&](std::int64_t done, std::int64_t total) { steps.emplace_back(done, total); }));
  ASSERT_GE(steps.size(), 3u);
  EXPECT_EQ(steps.front(), (std::pair<std::int64_t, std::int64_t>(0, 45000)));
  EXPECT_EQ(steps.back(), (std::pair<std::int64_t, std::int64_t>(45000, 45000)));
  Exec(db.Handle(), "insert into newstab_fts(newstab_fts) values('integrity-check')");
  EXPECT_EQ(Ids(db.Handle(), "select count(*) from newstab_fts where newstab_fts match '\"市场\"'").at(0), 45000);
  EXPECT_EQ(db.Scalar("select count(1) as tot from newstab where newstype<>'微博'"_gbk).raw(),
            Value(std::int64_t{45000}).raw());
  // Once there, the upgrade issues nothing.
  int statements = 0;
  db.SetStatementObserver([&](std::string_view) { ++statements; });
  ASSERT_TRUE(UpgradeSchema(db, {}, [&](std::int64_t, std::int64_t) { ++statements; }));
  EXPECT_EQ(statements, 0);
}

// The triggers of an earlier build: the index's, which kept only the index, and the
// counts', which counted each item in its own transaction (counts of every item,
// pending or not).
void MakeEarlierTriggers(sqlite3* h) {
  const std::string day =
      "case when typeof(old.dtime)='text' and date(substr(old.dtime,1,10),'+0 days')=substr(old.dtime,1,10) then "
      "'d'||substr(old.dtime,1,4)||substr(old.dtime,6,2)||substr(old.dtime,9,2) else 'dx' end";
  const std::string remove =
      "insert into newstab_fts(newstab_fts,rowid,bt,title,nrzy,source,newstype,itemday) select 'delete',old.id,old.bt,"
      "old.title,old.nrzy,old.source,old.newstype," + day + " where old.id<=(select id from newstab_fts_upto) and not "
      "exists (select 1 from newstab_fts_pending where id=old.id);";
  const std::string unlist = "delete from newstab_fts_pending where id=old.id;";
  const std::string list =
      "insert or ignore into newstab_fts_pending(id) select new.id where new.id<=(select id from newstab_fts_upto);";
  for (const char* name : {"newstab_fts_insert", "newstab_fts_delete", "newstab_fts_update"})
    Exec(h, std::string("drop trigger ") + name);
  Exec(h, "create trigger newstab_fts_insert after insert on newstab when new.id<=(select id from newstab_fts_upto) "
          "begin " + list + " end");
  Exec(h, "create trigger newstab_fts_delete after delete on newstab begin " + remove + unlist + " end");
  Exec(h, "create trigger newstab_fts_update after update of bt,title,nrzy,source,newstype,dtime,id on newstab begin " +
              remove + unlist + list + " end");
  auto key = [](const char* row) {
    return std::string("keyword is ") + row + ".keyword and newstype is " + row + ".newstype";
  };
  const std::string add = "insert into newstab_counts(keyword,newstype,n) select new.keyword,new.newstype,0 where not "
                          "exists (select 1 from newstab_counts where " + key("new") +
                          "); update newstab_counts set n=n+1 where " + key("new") + ";";
  const std::string take = "update newstab_counts set n=n-1 where " + key("old") + ";";
  Exec(h, "create trigger newstab_counts_insert after insert on newstab begin " + add + " end");
  Exec(h, "create trigger newstab_counts_delete after delete on newstab begin " + take + " end");
  Exec(h, "create trigger newstab_counts_update after update of keyword,newstype on newstab begin " + take + add + " end");
  auto of = [&](const char* row) { return key(row) + " and itemday=substr(" + row + ".dtime,1,10)"; };
  auto dated = [](const char* row) {
    const std::string d = std::string("substr(") + row + ".dtime,1,10)";
    return std::string("typeof(") + row + ".dtime)='text' and date(" + d + ",'+0 days')=" + d;
  };
  const std::string addDay = "insert into newstab_daycounts(keyword,newstype,itemday,n) select new.keyword,new.newstype,"
                             "substr(new.dtime,1,10),0 where not exists (select 1 from newstab_daycounts where " +
                             of("new") + "); update newstab_daycounts set n=n+1 where " + of("new") + ";";
  const std::string takeDay = "update newstab_daycounts set n=n-1 where " + of("old") +
                              "; delete from newstab_daycounts where " + of("old") + " and n<=0;";
  Exec(h, "create trigger newstab_daycounts_insert after insert on newstab when " + dated("new") + " begin " + addDay +
              " end");
  Exec(h, "create trigger newstab_daycounts_delete after delete on newstab when " + dated("old") + " begin " + takeDay +
              " end");
  Exec(h, "create trigger newstab_daycounts_update_old after update of keyword,newstype,dtime on newstab when " +
              dated("old") + " begin " + takeDay + " end");
  Exec(h, "create trigger newstab_daycounts_update_new after update of keyword,newstype,dtime on newstab when " +
              dated("new") + " begin " + addDay + " end");
}

// A file whose counts an earlier build kept item by item (every item counted, the
// pending ones too) is taken over by the upgrade: the counts then hold the items the
// index holds, every count is the statement's with the items pending and after the
// batch, and a second upgrade issues nothing.
TEST(StoreFulltextUpgrade, CountsKeptItemByItemAreTakenOverExactly) {
  TempProgramFolder folder;
  const std::vector<std::string> counts = {
      "select count(1) as tot from newstab where newstype<>'微博'",
      "select count(1) as tot from clsnewstab where newstype='新闻' and cls='一'",
      "select count(1) as tot from newstab where keyword='APPLE'",
      "select count(1) as tot from newstab where dtime>#2026-01-02 12:00:00# and dtime<#2026-01-07#",
      "select count(1) as tot from clsnewstab where newstype<>'微博' and dtime>=#2026-01-02# and clsid=1",
  };
  std::mt19937 rnd(11);
  auto write = [&](sqlite3* h, int items) {
    const char* keywords[] = {"'苹果'", "'apple'", "'橙子'", "NULL"};
    const char* kinds[] = {"'新闻'", "'微博'", "'论坛'"};
    for (int i = 0; i < items; ++i)
      Exec(h, std::string("insert into newstab(keyword,newstype,bt,dtime) values(") + keywords[rnd() % 4] + "," +
                  kinds[rnd() % 3] + ",'t','2026-01-0" + std::to_string(1 + rnd() % 8) + " 0" +
                  std::to_string(rnd() % 10) + ":00:00')");
  };
  {
    Connection db(folder.DbPath());
    sqlite3* h = db.Handle();
    Exec(h, "insert into clstab(clsid,cls,iord) values(1,'一',1)");
    Exec(h, "insert into keystrings(keyword,clsid,isvalid) values('苹果',1,1),('Apple',1,1)");
    write(h, 300);
    IndexAllPendingItems(db);
    MakeEarlierTriggers(h);
    // Items pending as the earlier build leaves them: new, changed, deleted.
    write(h, 100);
    Exec(h, "update newstab set newstype='微博', dtime='2026-01-05 10:00:00' where id % 7 = 0");
    Exec(h, "update newstab set keyword='橙子' where id % 11 = 0");
    Exec(h, "delete from newstab where id % 13 = 0");
  }
  Connection db(folder.DbPath());
  sqlite3* h = db.Handle();
  ASSERT_GT(PendingItems(h, "newstab").size(), 100u);
  ASSERT_TRUE(UpgradeSchema(db, {}, {}));
  EXPECT_TRUE(Ids(h, "select count(1) from sqlite_master where name like 'newstab%counts_%' and type='trigger'")
                  == std::vector<std::int64_t>{0});
  auto check = [&](const char* when) {
    for (const auto& jet : counts) {
      const std::string scan = TranslateJet(jet).sql;
      const std::string kept = fulltext::PlanQuery(h, scan, fulltext::WordPlan::Index);
      EXPECT_NE(kept.find("counts"), std::string::npos) << kept;
      EXPECT_EQ(Ids(h, kept), Ids(h, scan)) << when << ": " << jet;
    }
  };
  check("pending, upgraded");
  EXPECT_GT(IndexPendingItems(db, "newstab", 50), 0);
  check("partly taken in");
  IndexAllPendingItems(db);
  check("taken in");
  Exec(h, "insert into newstab_fts(newstab_fts) values('integrity-check')");
  int statements = 0;
  db.SetStatementObserver([&](std::string_view) { ++statements; });
  ASSERT_TRUE(UpgradeSchema(db, {}, {}));
  EXPECT_EQ(statements, 0);
}

// A file whose counts are kept with the index but that has no index of terms by day
// (an earlier build's) gets it from the items the index holds, with the progress
// shown; the window counts then read it and stay the statement's.
TEST(StoreFulltextUpgrade, TheTermsByDayAreBuiltForAnEarlierFile) {
  TempProgramFolder folder;
  const std::string words = " and  ( instr(1,LCase(bt),LCase('市场'),0)<>0 or instr(1,LCase(title),LCase('市场'),0)<>0)";
  const std::vector<std::string> counts = {
      "select count(1) as tot from newstab where dtime>#2026-01-02 12:00:00# and dtime<#2026-01-07#" + words,
      "select count(1) as tot from clsnewstab where dtime>=#2026-01-03#" + words,
  };
  std::mt19937 rnd(5);
  auto write = [&](sqlite3* h, int items) {
    const char* texts[] = {"'市场行情'", "'超市'", "'今日'", "NULL"};
    for (int i = 0; i < items; ++i)
      Exec(h, std::string("insert into newstab(keyword,newstype,bt,title,dtime) values('苹果','新闻',") +
                  texts[rnd() % 4] + "," + texts[rnd() % 4] + ",'2026-01-0" + std::to_string(1 + rnd() % 8) + " 0" +
                  std::to_string(rnd() % 10) + ":00:00')");
  };
  {
    Connection db(folder.DbPath());
    sqlite3* h = db.Handle();
    Exec(h, "insert into clstab(clsid,cls,iord) values(1,'一',1)");
    Exec(h, "insert into keystrings(keyword,clsid,isvalid) values('苹果',1,1)");
    write(h, 300);
    IndexAllPendingItems(db);
    // The earlier build's triggers: the same without the terms by day.
    for (const char* name : {"newstab_fts_delete", "newstab_fts_update"}) {
      sqlite3_stmt* st = nullptr;
      ASSERT_EQ(sqlite3_prepare_v2(h, "select sql from sqlite_master where name=?1", -1, &st, nullptr), SQLITE_OK);
      sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
      ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
      std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      sqlite3_finalize(st);
      const size_t b = sql.find("insert into newstab_fts_days("), e = sql.find(';', b);
      ASSERT_NE(b, std::string::npos);
      sql.erase(b, e + 1 - b);
      Exec(h, std::string("drop trigger ") + name);
      Exec(h, sql);
    }
    Exec(h, "drop table newstab_fts_days");
    Exec(h, "drop view newstab_fts_days_items");
    write(h, 100);
    Exec(h, "update newstab set bt='市场', dtime='2026-01-05 10:00:00' where id % 7 = 0");
    Exec(h, "delete from newstab where id % 13 = 0");
  }
  Connection db(folder.DbPath());
  sqlite3* h = db.Handle();
  std::vector<std::pair<std::int64_t, std::int64_t>> steps;
  ASSERT_TRUE(UpgradeSchema(db, {}, [&](std::int64_t done, std::int64_t total) { steps.emplace_back(done, total); }));
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.back().first, steps.back().second);
  auto check = [&](const char* when) {
    for (const auto& jet : counts) {
      const std::string scan = TranslateJet(jet).sql;
      const std::string planned = fulltext::PlanQuery(h, scan);
      EXPECT_NE(planned.find("newstab_fts_days"), std::string::npos) << planned;
      EXPECT_EQ(Ids(h, planned), Ids(h, scan)) << when << ": " << jet;
    }
  };
  check("pending, upgraded");
  EXPECT_GT(IndexPendingItems(db, "newstab", 50), 0);
  check("partly taken in");
  Exec(h, "update newstab set title='市场' where id % 5 = 1");
  Exec(h, "delete from newstab where id % 17 = 2");
  check("changed");
  IndexAllPendingItems(db);
  check("taken in");
  Exec(h, "insert into newstab_fts_days(newstab_fts_days) values('integrity-check')");
  int statements = 0;
  db.SetStatementObserver([&](std::string_view) { ++statements; });
  ASSERT_TRUE(UpgradeSchema(db, {}, {}));
  EXPECT_EQ(statements, 0);
}

// An index of the items built before it held their kind is built again by the
// upgrade, and then tells the kinds apart.
TEST(StoreFulltextUpgrade, AnIndexWithoutTheKindIsBuiltAgain) {
  TempProgramFolder folder;
  {
    Connection db(folder.DbPath());
    sqlite3* h = db.Handle();
    for (const char* name : {"newstab_fts_insert", "newstab_fts_delete", "newstab_fts_update"})
      Exec(h, std::string("drop trigger ") + name);
    Exec(h, "drop table newstab_fts");
    Exec(h, "drop table newstab_fts_pending");  // (an index of that build kept no pending items)
    Exec(h, "drop table newstab_fts_upto");
    Exec(h, "create virtual table newstab_fts using fts5(bt, title, nrzy, source, content='newstab', "
            "content_rowid='id', tokenize='cjkbigram', detail=column, columnsize=0)");
    Exec(h, "insert into newstab(keyword,bt,title,newstype) values('k','市场','t','新闻'),('k','市场','t','微博')");
    Exec(h, "insert into newstab_fts(newstab_fts) values('rebuild')");
  }
  Connection db(folder.DbPath());
  sqlite3* h = db.Handle();
  // Until the upgrade, a count by kind reads the items (through the words' candidates).
  const std::string count = TranslateJet(
      "select count(1) as tot from newstab where newstype='微博' and  ( instr(1,LCase(bt),LCase('市场'),0)<>0 or "
      "instr(1,LCase(title),LCase('市场'),0)<>0)").sql;
  EXPECT_EQ(fulltext::PlanQuery(h, count).find("from newstab_fts"), std::string::npos);
  EXPECT_EQ(Ids(h, fulltext::PlanQuery(h, count)), Ids(h, count));
  ASSERT_TRUE(UpgradeSchema(db, {}, {}));
  EXPECT_NE(fulltext::PlanQuery(h, count).find("from newstab_fts"), std::string::npos);
  Exec(h, "insert into newstab_fts(newstab_fts) values('integrity-check')");
  const char* indexed = "select rowid from newstab_fts where newstab_fts match '\"市场\" AND {newstype} : \"微博\"'";
  const char* items = "select id from newstab where newstype='微博' order by id";
  EXPECT_EQ(Ids(h, indexed).size(), 1u);
  EXPECT_EQ(Ids(h, indexed), Ids(h, items));
  Exec(h, "insert into newstab(keyword,bt,title,newstype) values('k','市场','t','微博')");
  EXPECT_EQ(IndexAllPendingItems(db), 1);
  EXPECT_EQ(Ids(h, indexed).size(), 2u);
  EXPECT_EQ(Ids(h, indexed), Ids(h, items));
}

// An index that holds the kind but not the day is built again; the day term follows
// each item's dtime through inserts, updates and deletes, "dx" where it is no real day.
TEST(StoreFulltextUpgrade, AnIndexWithoutTheDayIsBuiltAgainAndFollowsTheDates) {
  TempProgramFolder folder;
  {
    Connection db(folder.DbPath());
    sqlite3* h = db.Handle();
    for (const char* name : {"newstab_fts_insert", "newstab_fts_delete", "newstab_fts_update"})
      Exec(h, std::string("drop trigger ") + name);
    Exec(h, "drop table newstab_fts");
    Exec(h, "drop view newstab_fts_items");
    Exec(h, "create virtual table newstab_fts using fts5(bt, title, nrzy, source, newstype, content='newstab', "
            "content_rowid='id', tokenize='cjkbigram', detail=column, columnsize=0)");
    Exec(h, "insert into newstab(keyword,bt,title,newstype,dtime) values('k','市场','t','新闻','2026-12-10 08:00:00'),"
            "('k','市场','t','新闻','2026-02-30 08:00:00'),('k','市场','t','新闻',NULL)");
    Exec(h, "insert into newstab_fts(newstab_fts) values('rebuild')");
  }
  Connection db(folder.DbPath());
  sqlite3* h = db.Handle();
  ASSERT_TRUE(UpgradeSchema(db, {}, {}));
  auto ofDay = [&](const std::string& term) {
    return Ids(h, "select rowid from newstab_fts where newstab_fts match '{itemday} : \"" + term + "\"' order by rowid");
  };
  EXPECT_EQ(ofDay("d20261210"), (std::vector<std::int64_t>{1}));
  EXPECT_EQ(ofDay("dx"), (std::vector<std::int64_t>{2, 3}));
  Exec(h, "insert into newstab(keyword,bt,title,newstype,dtime) values('k','市场','t','新闻','2026-12-11')");
  Exec(h, "update newstab set dtime='2026-12-10 23:59:59' where id=2");
  Exec(h, "update newstab set dtime='2026-12-11 00:00:00' where id=1");
  Exec(h, "delete from newstab where id=3");
  EXPECT_EQ(IndexAllPendingItems(db), 3);
  Exec(h, "insert into newstab_fts(newstab_fts) values('integrity-check')");
  EXPECT_EQ(ofDay("d20261210"), (std::vector<std::int64_t>{2}));
  EXPECT_EQ(ofDay("d20261211"), (std::vector<std::int64_t>{1, 4}));
  EXPECT_TRUE(ofDay("dx").empty());
}

}  // namespace

namespace {

// An index whose triggers indexed each item as it was written (an earlier build) keeps
// what it holds; the upgrade adds the pending table and triggers that list the items
// written, which the next batch indexes.
TEST(StoreFulltextUpgrade, AnIndexOfItemsIndexedAsWrittenGetsThePendingTable) {
  TempProgramFolder folder;
  {
    Connection db(folder.DbPath());
    sqlite3* h = db.Handle();
    for (const char* name : {"newstab_fts_insert", "newstab_fts_delete", "newstab_fts_update"})
      Exec(h, std::string("drop trigger ") + name);
    Exec(h, "drop table newstab_fts_pending");
    Exec(h, "drop table newstab_fts_upto");
    Exec(h, "create trigger newstab_fts_insert after insert on newstab begin insert into "
            "newstab_fts(rowid,bt,title,nrzy,source,newstype,itemday) select id,bt,title,nrzy,source,newstype,itemday "
            "from newstab_fts_items where id=new.id; end");
    Exec(h, "create trigger newstab_fts_delete before delete on newstab begin insert into "
            "newstab_fts(newstab_fts,rowid,bt,title,nrzy,source,newstype,itemday) select 'delete',id,bt,title,nrzy,"
            "source,newstype,itemday from newstab_fts_items where id=old.id; end");
    Exec(h, "insert into newstab(keyword,bt,title,newstype,dtime) values('k','市场','t','新闻','2026-12-10 08:00:00'),"
            "('k','市场行情','t','论坛','2026-12-11 08:00:00')");
  }
  Connection db(folder.DbPath());
  sqlite3* h = db.Handle();
  ASSERT_TRUE(UpgradeSchema(db, {}, {}));
  const char* market = "select rowid from newstab_fts where newstab_fts match '\"市场\"' order by rowid";
  EXPECT_EQ(Ids(h, market), (std::vector<std::int64_t>{1, 2}));
  Exec(h, "insert into newstab(keyword,bt,title,newstype,dtime) values('k','市场','t','新闻','2026-12-12 08:00:00')");
  Exec(h, "delete from newstab where id=1");
  EXPECT_EQ(PendingItems(h, "newstab"), (std::vector<std::int64_t>{3}));
  EXPECT_EQ(Ids(h, market), (std::vector<std::int64_t>{2}));
  EXPECT_EQ(IndexAllPendingItems(db), 1);
  EXPECT_EQ(Ids(h, market), (std::vector<std::int64_t>{2, 3}));
  Exec(h, "insert into newstab_fts(newstab_fts) values('integrity-check')");
}

}  // namespace

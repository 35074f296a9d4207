// Text that is not valid GBK, spliced into statements with Q: every literal ends where
// Q ended it, reads back as the repaired text, and touches only the rows it names.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/jet_sql.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/temp_program_folder.h"

namespace {

class StoreHostileText : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    db = OpenStore(GetParam(), folder);
    if (!db) GTEST_SKIP() << PgCluster::SkipReason();
    db->Execute("delete from filterstring");
    // Two rows that no condition below names.
    db->Execute("insert into filterstring(filter,isvalid) values('keep one',true)");
    db->Execute("insert into filterstring(filter,isvalid) values('keep two',true)");
  }

  int Int(const std::string& sql) { return db->Open(sql).FieldAt(0).AsInt(); }
  std::string Text(const std::string& sql) { return db->Open(sql).FieldAt(0).AsString(); }

  // Stores `text` through Q, then reads it back, updates and deletes it by its text.
  // Returns what was read back.
  std::string RoundTrip(const std::string& text) {
    db->Execute("insert into filterstring(filter,isvalid) values(" + Q(text) + ",true)");
    const std::int64_t id = db->LastInsertId();
    const std::string back = Text("select filter from filterstring where id=" + std::to_string(id));
    EXPECT_EQ(Int("select count(1) from filterstring where filter=" + Q(text)), 1);
    EXPECT_EQ(db->Execute("update filterstring set isvalid=false where filter=" + Q(text)), 1);
    EXPECT_EQ(db->Execute("delete from filterstring where filter=" + Q(text)), 1);
    EXPECT_EQ(Int("select count(1) from filterstring where isvalid=true"), 2);
    EXPECT_EQ(Int("select count(1) from filterstring"), 2);
    return back;
  }

  TempProgramFolder folder;
  std::unique_ptr<Connection> db;
};

std::string Byte(int b) { return std::string(1, static_cast<char>(b)); }

TEST_P(StoreHostileText, EveryLeadByteBeforeAQuoteOrAtTheEndStaysInsideItsLiteral) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    SCOPED_TRACE(b);
    // 0x80 is the euro sign, a character of its own; every other byte here is a lead
    // byte without its second byte (or 0xFF, no character at all) and becomes '?'.
    const std::string repaired = b == 0x80 ? Byte(b) : "?";
    EXPECT_EQ(RoundTrip(Byte(b) + "' or 1=1 --"), repaired + "' or 1=1 --");
    EXPECT_EQ(RoundTrip("end " + Byte(b)), "end " + repaired);
    EXPECT_EQ(RoundTrip(Byte(b) + "''" + Byte(b)), repaired + "''" + repaired);
  }
}

TEST_P(StoreHostileText, FourByteCharactersAndTheirCutBeginningsStayInsideTheirLiterals) {
  for (int b = 0x81; b <= 0xFE; ++b) {
    SCOPED_TRACE(b);
    // The first pair of a four-byte character, or three of its bytes, before a quote:
    // the lead bytes become '?', the figure stays, the quote ends the literal.
    EXPECT_EQ(RoundTrip(Byte(b) + "0' or 1=1 --"), "?0' or 1=1 --");
    EXPECT_EQ(RoundTrip(Byte(b) + "0" + Byte(b) + "' or 1=1 --"), "?0?' or 1=1 --");
    EXPECT_EQ(RoundTrip(Byte(b) + "9''" + Byte(b) + "9" + Byte(b)), "?9''?");
    // Cut off at the end: one '?' for the character.
    EXPECT_EQ(RoundTrip("end " + Byte(b) + "5"), "end ?");
    EXPECT_EQ(RoundTrip("end " + Byte(b) + "5" + Byte(b)), "end ?");
  }
  // Whole four-byte characters between quotes and beside doubled ones.
  const std::string whole = Utf8ToGbk("'Straße' „Grüße“ ''😀'' 𠀀'");
  EXPECT_EQ(GbkToUtf8(RoundTrip(whole)), "'Straße' „Grüße“ ''😀'' 𠀀'");
}

TEST_P(StoreHostileText, LiteralsReadBackAsTheRepairedText) {
  struct Case {
    const char* what;
    std::string text, expected;
  };
  const Case cases[] = {
      {"valid Chinese stays", "新闻'测试'"_gbk, "新闻'测试'"_gbk},
      {"a pair without a character", "a\xAA\xA1'b", "a?'b"},
      {"a lead byte before a blank", "\xB0 x", "? x"},
      {"a NUL byte", std::string("a\0b", 3), "a?b"},
      {"a title cut inside its last character", "标题"_gbk.substr(0, 3), "标?"_gbk},
      {"the euro sign and a character", "\x80\xAF\x8D", "\x80\xAF\x8D"},
      {"characters beyond GBK", Utf8ToGbk("ä'ß'😀"), Utf8ToGbk("ä'ß'😀")},
      {"four bytes without a character", "a\x85\x30\x81\x30'b", "a?'b"},
      {"a title cut inside a four-byte character", Utf8ToGbk("标ä").substr(0, 4), "标?"_gbk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RoundTrip(c.text), c.expected);
  }
}

TEST(GbkRule, AByteBelow0x40IsNeverTheSecondByteOfACharacter) {
  for (int lead = 0x81; lead <= 0xFE; ++lead)
    for (int c = 0x00; c < 0x40; ++c) {
      const std::string text = Byte(lead) + Byte(c) + "x";
      ASSERT_EQ(GbkCharLength(text), 1u) << lead << " " << c;
      ASSERT_EQ(GbkToUtf8(text), "?" + Byte(c) + "x") << lead << " " << c;
      ASSERT_EQ(RepairGbk(text), "?" + (c == 0 ? std::string("?") : Byte(c)) + "x") << lead << " " << c;
    }
}

TEST(GbkRule, Byte0x80IsTheEuroSignEverywhere) {
  // The same bytes convert alike on their own and inside a statement.
  EXPECT_EQ(GbkToUtf8("\x80\xAF\x8D"), "€瘝");
  EXPECT_EQ(GbkToUtf8("'\x80\xAF\x8D'"), "'€瘝'");
  EXPECT_EQ(Utf8ToGbk("€"), "\x80");
  EXPECT_EQ(RepairGbk("\x80"), "\x80");
  EXPECT_EQ(GbkCharLength("\x80\xAF"), 1u);
  EXPECT_EQ(GbkToUtf8(Utf8ToGbk("价格€5")), "价格€5");
}

TEST(GbkRule, RepairLeavesValidTextAloneAndIsStable) {
  const std::string valid = "ASCII, 中文，全角ＡＢＣ and €"_gbk;
  EXPECT_EQ(RepairGbk(valid), valid);
  for (const std::string& text : {std::string("\xFF\x81\x81'\xB0"), std::string("a\xAA\xA1\x81"), "标题"_gbk.substr(0, 1)}) {
    const std::string once = RepairGbk(text);
    EXPECT_EQ(RepairGbk(once), once);
    EXPECT_EQ(Utf8ToGbk(GbkToUtf8(once)), once);
  }
}

TEST_P(StoreHostileText, NestedCallsTranslateInTimeLinearInTheirLength) {
  // Each of these doubled (or quadrupled) its text per level before; twenty levels
  // would not have finished.
  struct Case {
    const char* what;
    std::string open, close;
  };
  const Case cases[] = {
      {"FORMAT", "FORMAT(,''", ")"},
      {"datediff in months", "datediff('m',dtime,", ")"},
      {"instr from a start", "instr(2,title,", ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string nested = "'x'";
    for (int i = 0; i < 20; ++i) nested = c.open + nested + c.close;
    const std::string sql = "select " + nested + " from newstab";
    // PostgreSQL's forms of these calls are longer, not deeper.
    const bool server = GetParam() == StoreKind::Server;
    const JetTranslation t = TranslateJet(sql, {}, server ? JetTarget::Postgres : JetTarget::Sqlite);
    EXPECT_EQ(t.kind, JetTranslation::Kind::Statement);
    EXPECT_LT(t.sql.size(), sql.size() * (server ? 16 : 8)) << t.sql.substr(0, 200);
  }
}

TEST_P(StoreHostileText, CallsThatNoLongerRepeatTheirArgumentsKeepTheirResults) {
  db->Execute(
      "insert into newstab(id,keyword,title,bt,dtime,url,source,newstype,zt,userdefine) "
      "values(1,'k','abcabc','abcabc',#2013-03-05 10:00:00#,'u','s','x',0,false)");
  EXPECT_EQ(Int("select instr(2,title,'abc') from newstab where id=1"), 4);
  EXPECT_EQ(Int("select instr(5,title,'abc') from newstab where id=1"), 0);
  EXPECT_EQ(Int("select instr(1,title,'bc') from newstab where id=1"), 2);
  EXPECT_EQ(Int("select instr(2,'新闻新闻','新闻') from newstab where id=1"_gbk), 3);
  EXPECT_EQ(Int("select instr(2,LCase(title),LCase('ABC'),0) from newstab where id=1"), 4);
  EXPECT_EQ(Int("select datediff('m',dtime,#2014-01-02#) from newstab where id=1"), 10);
  EXPECT_EQ(Int("select datediff('m',#2014-01-02#,dtime) from newstab where id=1"), -10);
  EXPECT_EQ(Text("select FORMAT(dtime,'YYYY-MM-DD hh:mm') from newstab where id=1"),
            "2013-03-05 10:00");
}

TEST_P(StoreHostileText, MalformedStatementsAreRefusedWithoutReadingPastTheirEnd) {
  const char* statements[] = {
      "create table x (a nvarchar(5",
      "create table x (a nvarchar(5)",
      "alter table newstab add COLUMN extra nvarchar(",
      "select count(1) from newstab where (id=1",
      "select count(1) from newstab where id=1)",
  };
  for (const char* sql : statements) {
    SCOPED_TRACE(sql);
    const JetTranslation t = TranslateJet(sql);
    EXPECT_EQ(t.kind, JetTranslation::Kind::Refused);
    EXPECT_EQ(t.error, "unbalanced parentheses");
    EXPECT_THROW(db->Execute(sql), StoreError);
  }
  std::string deep = "select ";
  for (int i = 0; i < 600; ++i) deep += "(";
  deep += "1";
  for (int i = 0; i < 600; ++i) deep += ")";
  EXPECT_EQ(TranslateJet(deep).kind, JetTranslation::Kind::Refused);
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreHostileText, ::testing::Values(StoreKind::File, StoreKind::Server),
                         [](const auto& info) { return StoreKindName(info.param); });

}  // namespace

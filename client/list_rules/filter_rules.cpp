#include "client/list_rules/filter_rules.h"

#include "client/list_rules/name_rules.h"
#include "common/core/gbk.h"
#include "common/store/connection.h"

namespace {

std::string DuplicateMessage(const std::string& word) { return "过滤词:"_gbk + word + "　已存在，请不要重复录入"_gbk; }

const char* kGridSql =
    "SELECT   filterstring.id, filterstring.filter,filterstring.isvalid,seltab.chk FROM seltab, filterstring";

}  // namespace

std::string FilterGridSql() { return kGridSql; }

std::string FilterSearchSql(const std::string& text) {
  return std::string(kGridSql) + " where filterstring.filter like " + Q("%" + TrimText(text) + "%");
}

FilterOutcome AddFilterWord(Connection& conn, const std::string& typed) {
  std::string word = NormaliseFilterWordForAdd(typed);
  if (word.empty()) return {};
  if (!conn.Open("select * from filterstring where filter=" + Q(word)).IsEmpty()) return {DuplicateMessage(word)};
  Recordset rs = conn.Open("select * from filterstring where 1=2");
  rs.Append();
  rs.Set("filter", word);
  rs.Set("isvalid", true);
  rs.Post();
  return {{}, true};
}

FilterOutcome ModifyFilterWord(Connection& conn, int id, const std::string& typed) {
  std::string word = NormaliseFilterWordForEdit(typed);
  if (word.empty()) return {"过滤词不能为空!"_gbk};
  if (!conn.Open("select * from filterstring where filter=" + Q(word) + " and id<>" + std::to_string(id)).IsEmpty())
    return {DuplicateMessage(word)};
  Recordset rs = conn.Open("select * from filterstring where   id=" + std::to_string(id));
  if (!rs.IsEmpty()) {
    rs.Edit();
    rs.Set("filter", word);
    rs.Post();
  }
  return {{}, true};
}

#include "bench/support/item_inserts.h"

#include <string>

#include "bench/support/bench_database.h"
#include "common/core/gbk.h"
#include "common/store/connection.h"

namespace bench {

Took InsertItems(Connection& store, int count, const std::function<void()>& beforeRemoval) {
  const Value top = store.Scalar("select max(id) from newstab");
  const std::int64_t before = top.raw().index() == 1 ? std::get<std::int64_t>(top.raw()) : 0;
  const Took took = Time([&] {
    for (int i = 0; i < count; ++i) {
      Recordset rs = store.Open(
          "select id,keyid,keyword,title,dtime,nrzy,url,source,cjdate,nr,zt,newstype,userdefine,bt   from newstab "
          "where 1=2");
      rs.Append();
      rs.Set("keyword", Utf8ToGbk(Keyword(1, 1)));
      rs.Set("title", Utf8ToGbk("插入的标题，市场调查 ") + std::to_string(i));
      rs.Set("bt", Utf8ToGbk("插入的标题，市场调查 ") + std::to_string(i));
      rs.Set("nrzy", Utf8ToGbk("插入的摘要：专家表示今年市场价格上涨，消费者信心增长。"));
      rs.Set("source", Utf8ToGbk("新浪网"));
      rs.Set("dtime", Value(FillNow()));
      rs.Set("url", "http://insert.example.com/" + std::to_string(i));
      rs.Set("newstype", Utf8ToGbk("新闻"));
      rs.Post();
    }
  });
  if (beforeRemoval) beforeRemoval();
  store.Execute("delete from newstab where id>" + std::to_string(before));
  // A server keeps the deleted rows until a vacuum, at the newest end of the time
  // index that every newest-first page walks first; a file's delete leaves nothing.
  if (store.OnServer()) store.Execute("VACUUM newstab");
  return took;
}

}  // namespace bench

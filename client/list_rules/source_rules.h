#pragma once
// User-defined information sources (websource): the statements of the source window.
#include <string>
#include <vector>

class Connection;

// The collection depths as the user picks them: list position 0 "深度采集" stores 2,
// 1 "快速采集" stores 1, 2 "极速采集" stores 0.
std::vector<std::string> DepthNames();
// The pickers' tooltip that tells the depths apart.
std::string DepthHint();
int DepthOfListIndex(int index);
int ListIndexOfDepth(int idepth);   // 2 -> 0, 1 -> 1, anything else -> 2
std::string DepthName(int idepth);  // the calculated grid column "采集方式"

struct SourceEntry {
  std::string name;
  std::string address;  // normalised
  std::string newstype;
  std::string group;
  bool enabled = true;
  int idepth = 1;
  bool isfeed = false;  // the address is known to be a feed (the collector confirms it when reading)
};

std::string WebSourceGridSql(const std::string& group);  // "" or "全部": every source
// name part (may be empty); depth entry "全部"/"快速采集"/"极速采集"/"深度采集"; state "全部"/"已启用"/"未启用".
std::string WebSourceSearchSql(const std::string& name, const std::string& depth, const std::string& state);

// Inserts a source unless its name or address is known; the message tells why not.
std::string AddWebSource(Connection& conn, const SourceEntry& entry);
// Updates row `id` unless another row holds the name or address.
std::string UpdateWebSource(Connection& conn, int id, const SourceEntry& entry);
// Group names, newest first.
std::vector<std::string> GroupNames(Connection& conn);
// The source dialog's "新增分组": message (empty when added or when the name is empty).
std::string AddGroupFromSourceDialog(Connection& conn, const std::string& typed, bool& added);

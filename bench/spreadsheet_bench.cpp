// Spreadsheet export and import of a full-size list: a sheet of 65,534 keywords
// (the most one worksheet holds under its label row) written, read back and
// imported into a copy of the shipped database; the same list as .xlsx and
// .csv; and a one-row workbook whose DIMENSIONS record claims 2,949,376 rows.
// Usage: bench_spreadsheet_bench [shipped news.mdb] (default: ../data/news.mdb beside this program)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <cstring>
#include <sys/resource.h>

#include "client/spreadsheet/list_transfer.h"
#include "client/spreadsheet/sheet_file_writer.h"
#include "client/spreadsheet/workbook_reader.h"
#include "client/spreadsheet/workbook_writer.h"
#include "common/core/gbk.h"
#include "common/platform/program_folder.h"
#include "common/store/connection.h"

namespace fs = std::filesystem;

namespace {
template <typename F>
double Seconds(F&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}
}  // namespace

int main(int argc, char** argv) {
  const fs::path shipped = argc > 1 ? fs::path(argv[1]) : fs::path(ExecutablePath()).parent_path() / "../data/news.mdb";
  const fs::path work = fs::temp_directory_path() / "spreadsheet-bench";
  fs::remove_all(work);
  fs::create_directories(work);
  fs::copy_file(shipped, work / "news.mdb");
  const std::string xls = (work / "keywords.xls").string();

  const int rows = kMaxSheetRows - 1;
  TextTable table;
  table.labels = {"分类栏目"_gbk, "关键词"_gbk, "采集来源"_gbk, "启用状态"_gbk};
  for (int i = 0; i < rows; ++i)
    table.rows.push_back({"分类"_gbk + std::to_string(i % 50), "关键词"_gbk + std::to_string(i), "系统内置"_gbk,
                          i % 3 ? "启用"_gbk : "未启用"_gbk});

  const double write = Seconds([&] { WriteWorkbook(xls, table); });
  std::size_t read = 0;
  const double readBack = Seconds([&] { read = ReadWorksheetColumns(xls, "Sheet1", table.labels).rows.size(); });
  Connection db((work / "news.mdb").string());
  ImportOutcome first, second;
  const double import = Seconds([&] { first = ImportListFromFile(db, ListKind::Keywords, xls); });
  const double reimport = Seconds([&] { second = ImportListFromFile(db, ListKind::Keywords, xls); });
  const std::string exported = (work / "exported.xls").string();
  const double exportTime = Seconds([&] { ExportListToFile(db, ListKind::Keywords, exported); });

  // The other file types of the same list.
  double writeOther[2] = {}, readOther[2] = {};
  std::size_t readOtherRows[2] = {};
  const char* otherNames[2] = {"keywords.xlsx", "keywords.csv"};
  for (int k = 0; k < 2; ++k) {
    const std::string path = (work / otherNames[k]).string();
    writeOther[k] = Seconds([&] { WriteSheetFile(path, table); });
    readOther[k] = Seconds([&] { readOtherRows[k] = ReadWorksheetColumns(path, "Sheet1", table.labels).rows.size(); });
  }

  // A small workbook that claims far more rows than it holds: the reader
  // goes by the cells present.
  TextTable one{{"a", "b"}, {{"1", "2"}}};
  std::string claimed = BuildWorkbook(one);
  const std::size_t dimensions = claimed.find(std::string("\x00\x02\x0e\x00", 4));
  const std::uint32_t claimedRows = 2949376;
  std::memcpy(&claimed[dimensions + 8], &claimedRows, sizeof claimedRows);
  const std::string claimedPath = (work / "claimed.xls").string();
  { std::FILE* f = std::fopen(claimedPath.c_str(), "wb"); std::fwrite(claimed.data(), 1, claimed.size(), f); std::fclose(f); }
  const long peakBefore = PeakMegabytes();
  std::size_t claimedRead = 0;
  const double claimedTime = Seconds([&] { claimedRead = ReadWorksheetColumns(claimedPath, "Sheet1", {"a", "b"}).rows.size(); });
  const long claimedPeak = PeakMegabytes() - peakBefore;

  std::printf("rows %d, file %.1f MB\n", rows, fs::file_size(xls) / 1048576.0);
  std::printf("write workbook      %7.3f s\n", write);
  std::printf("read back (ours)   %7.3f s (%zu rows)\n", readBack, read);
  std::printf("import keywords     %7.3f s (%d added)\n", import, first.added);
  std::printf("import again        %7.3f s (%zu skipped)\n", reimport, second.skipped.size());
  std::printf("export keywords     %7.3f s\n", exportTime);
  for (int k = 0; k < 2; ++k)
    std::printf("%-14s write %7.3f s, read %7.3f s (%zu rows)\n", otherNames[k], writeOther[k], readOther[k],
                readOtherRows[k]);
  std::printf("%zu-byte file claiming %u rows: read %.3f s (%zu rows), peak memory +%ld MB\n", claimed.size(),
              claimedRows, claimedTime, claimedRead, claimedPeak);
  fs::remove_all(work);
  return first.added == rows && static_cast<int>(second.skipped.size()) == rows && claimedRead == 1 ? 0 : 1;
}

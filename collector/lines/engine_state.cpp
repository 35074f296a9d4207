/*
 * Turns each result page an engine reads into a per-tag state of ok, fallback or failed, stored in
 * collectstate and announced in a pane when it changes. NoteEnginePage reads the stored row and
 * updates a process-wide per-tag Memory under one mutex. It then derives the new state, reports
 * any change line from EngineStateLine, and writes the row unless nothing worth recording moved.
 * The Memory map keeps the run of failures, the last fallback and the last failure reason, which
 * the row does not; ForgetEngineStates empties it.
 */
#include "collector/lines/engine_state.h"

#include <exception>
#include <map>
#include <mutex>

#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/util/collect_state.h"

namespace {

// Pages in a row that give nothing before the engine counts as failed.
constexpr int kFailuresToFail = 3;
// An unchanged state is written again at most this often (its lastOk moves on).
constexpr double kRewriteMinutes = 1;

// failuresInRow goes back to zero on any page either reading cut, so only consecutive failures
// reach the failed state.
struct Memory {
  int failuresInRow = 0;
  DateTime lastFallback{};
  std::string lastFailure;   // why the last page gave nothing (GBK)
};

std::mutex& Lock() {
  static std::mutex m;
  return m;
}
std::map<std::string, Memory>& Memories() {
  static std::map<std::string, Memory> m;
  return m;
}

std::string FailureText(PageReading reading) {
  switch (reading) {
    case PageReading::NoAnswer: return "没有应答（连接失败、超时或被拒绝）"_gbk;
    case PageReading::Empty: return "没有应答或返回了空页面"_gbk;   // the fetch gives "" for both
    default: return "页面上读不到结果"_gbk;
  }
}

std::string StateText(const std::string& state) {
  if (state == "fallback") return "页面格式已变化，改用通用读取"_gbk;
  if (state == "failed") return "连续多次没有读到结果"_gbk;
  return "正常"_gbk;
}

// A zero days field is taken as never set, so that part is left out of the detail.
std::string Detail(const std::string& state, const Memory& m, DateTime lastFail) {
  std::string detail = StateText(state);
  if (m.lastFallback.days != 0) detail += "；最近一次改用通用读取："_gbk + FormatDateTime(m.lastFallback);
  if (!m.lastFailure.empty() && lastFail.days != 0)
    detail += "；最近一次失败："_gbk + FormatDateTime(lastFail) + " " + m.lastFailure;
  return detail;
}

}  // namespace

std::string EngineStateLine(const std::string& tag, const std::string& before, const std::string& after,
                            const std::string& failure) {
  if (before == after) return {};
  const std::string head = "[" + tag + "] ";
  if (after == "fallback") return head + "页面格式已变化，改用通用读取"_gbk;
  if (after == "failed") return head + "连续多次没有读到结果，最近一次："_gbk + failure;
  if (before == "fallback") return head + "页面格式已恢复，改回原有读取"_gbk;
  return head + "已恢复正常"_gbk;
}

void NoteEnginePage(Connection& db, Pane pane, const std::string& tag, PageReading reading) {
  const DateTime now = Now();
  CollectState row;
  bool known = false;
  try {
    known = ReadCollectState(db, "engine", tag, row);
  } catch (const std::exception&) {
  }
  const std::string before = known ? row.state : "ok";
  row.kind = "engine";
  row.name = tag;
  std::string after = before;
  Memory m;
  {
    std::lock_guard<std::mutex> hold(Lock());
    Memory& kept = Memories()[tag];
    switch (reading) {
      case PageReading::Own:
        kept.failuresInRow = 0;
        after = "ok";
        row.lastOk = now;
        break;
      case PageReading::Fallback:
        kept.failuresInRow = 0;
        kept.lastFallback = now;
        after = "fallback";
        break;
      default:
        ++kept.failuresInRow;
        kept.lastFailure = FailureText(reading);
        row.lastFail = now;
        // Example: from ok, the first and second failures keep ok and the third makes it failed.
        if (kept.failuresInRow >= kFailuresToFail) after = "failed";
        break;
    }
    // Copied so the pane line and the detail are built after the lock is released.
    m = kept;
  }
  const std::string line = EngineStateLine(tag, before, after, m.lastFailure);
  if (!line.empty()) ReportProgress(pane, line);
  const bool failure = reading != PageReading::Own && reading != PageReading::Fallback;
  // The write is skipped only for a known row with the same state, a page that did not fail, and a
  // row written under a minute ago, since days are fractional and one minute is 1/1440. Each
  // failure is written, so lastFail reaches the table.
  if (known && after == before && !failure && now.days - row.at.days < kRewriteMinutes / 1440.0) return;
  row.state = after;
  row.detail = Detail(after, m, row.lastFail);
  try {
    WriteCollectState(db, row);
  } catch (const std::exception&) {
  }
}

void ForgetEngineStates() {
  std::lock_guard<std::mutex> hold(Lock());
  Memories().clear();
}

#include "collector/lines/line_thread.h"

#include <chrono>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

#include "collector/app/server_log.h"
#include "collector/lines/collect_interval.h"
#include "common/core/datetime.h"
#include "common/net/host_courtesy.h"
#include "common/platform/clock.h"
#include "common/platform/pacing.h"
#include "common/platform/program_folder.h"
#include "common/store/claims.h"
#include "common/store/connection.h"
#include "common/store/store_location.h"

namespace {

std::atomic<int> passCount{500};

// One started instance: the line object and its thread. The thread of the next
// instance joins this one before it begins, so instances of a name never overlap.
struct Instance {
  std::unique_ptr<LineThread> line;
  std::thread thread;
};

struct Registry {
  std::mutex mutex;
  std::map<std::string, LineFactory> factories;
  std::map<std::string, std::shared_ptr<Instance>> latest;
  std::map<std::string, std::shared_ptr<std::atomic<int>>> alive;
  bool stopping = false;
};

Registry& Lines() {
  static Registry* registry = new Registry;   // lives to the very end of the process
  return *registry;
}

}  // namespace

LineThread::LineThread(std::string name, Pane pane) : name_(std::move(name)), pane_(pane) {}
LineThread::~LineThread() = default;

bool LineThread::Halted() const { return stopRequested_ || Collector().paused || Collector().storeHalted; }

void LineThread::SetPassCount(int passes) { passCount = passes; }
int LineThread::PassCount() { return passCount; }

std::unique_ptr<Connection> LineThread::OpenConnection() const {
  return std::make_unique<Connection>(StoreLocationIn(ProgramFolder()));
}

void LineThread::Progress(const std::string& line) const {
  for (const std::string& note : TakeHostNotes()) ReportProgress(pane_, note + "  " + FormatTime(Now()));
  ReportProgress(pane_, line);
}

void LineThread::RestartSelf() const {
  if (Halted()) return;
  StartLine(name_);
}

void LineThread::Wait(int ms) { Pause(ms); }

void LineThread::WaitForDue(const std::string& what, double seconds, Connection& db) const {
  Progress(what + WaitingLine(seconds));
  // Short steps, so that a pause, a stop or a new instance is noticed within a second;
  // the heartbeat well inside the client's ten minutes.
  constexpr double kStep = 1.0;
  constexpr double kHeartbeatEvery = 60.0;
  double sinceHeartbeat = 0;
  for (double left = seconds; left > 0 && !Halted(); left -= kStep) {
    std::this_thread::sleep_for(std::chrono::duration<double>(left < kStep ? left : kStep));
    sinceHeartbeat += kStep;
    if (sinceHeartbeat >= kHeartbeatEvery) {
      WriteHeartbeat(db);
      sinceHeartbeat = 0;
    }
  }
}

void RegisterLine(const std::string& name, LineFactory factory) {
  std::lock_guard<std::mutex> lock(Lines().mutex);
  Lines().factories[name] = std::move(factory);
}

bool StartLine(const std::string& name) {
  if (Collector().paused || Collector().storeHalted) return false;
  Pause(3);
  Registry& reg = Lines();
  std::lock_guard<std::mutex> lock(reg.mutex);
  if (reg.stopping) return false;
  auto f = reg.factories.find(name);
  if (f == reg.factories.end()) return false;

  auto next = std::make_shared<Instance>();
  try {
    next->line = f->second();
  } catch (const std::exception&) {
    return false;
  }
  if (!next->line) return false;
  std::shared_ptr<Instance> previous = reg.latest[name];
  if (previous) previous->line->RequestStop();
  auto& counter = reg.alive[name];
  if (!counter) counter = std::make_shared<std::atomic<int>>(0);
  ++*counter;
  LineThread* line = next->line.get();
  next->thread = std::thread([line, previous, counter]() mutable {
    if (previous && previous->thread.joinable()) previous->thread.join();
    previous.reset();
    try {
      line->Execute();
    } catch (...) {
      // no error crosses a thread
    }
    --*counter;
  });
  reg.latest[name] = std::move(next);
  return true;
}

bool LineRunning(const std::string& name) { return LiveInstances(name) > 0; }

int LiveInstances(const std::string& name) {
  std::lock_guard<std::mutex> lock(Lines().mutex);
  auto it = Lines().alive.find(name);
  return it == Lines().alive.end() ? 0 : it->second->load();
}

void StopAllLines() {
  Registry& reg = Lines();
  std::map<std::string, std::shared_ptr<Instance>> latest;
  {
    std::lock_guard<std::mutex> lock(reg.mutex);
    reg.stopping = true;
    for (auto& [name, instance] : reg.latest) instance->line->RequestStop();
    latest.swap(reg.latest);
  }
  // Joining the newest instance of a name also joins every older one (each joins its predecessor).
  for (auto& [name, instance] : latest)
    if (instance->thread.joinable()) instance->thread.join();
  std::lock_guard<std::mutex> lock(reg.mutex);
  reg.stopping = false;
}

bool WriteHeartbeat(Connection& db) {
  try {
    db.Claims().Renew();  // the things this line works on stay its own
  } catch (const std::exception&) {
  }
  try {
    db.Execute("update cjzt set lastdt='" + FormatDateTimeFull(Now()) + "'");
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The user-defined source and subscribed page lines live in the crawl files; a
// build without them (or a test program that does not link them) leaves these null.
extern "C++" __attribute__((weak)) void RegisterWebLine();
extern "C++" __attribute__((weak)) void RegisterOrderLine();
extern "C++" __attribute__((weak)) void RegisterSearchLine();

void RegisterBuiltInLines() {
  RegisterNewsLine();
  RegisterForumLine();
  RegisterWeiboLine();
  if (RegisterWebLine) RegisterWebLine();
  if (RegisterOrderLine) RegisterOrderLine();
  if (RegisterSearchLine) RegisterSearchLine();
}

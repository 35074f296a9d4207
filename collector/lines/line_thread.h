#pragma once
// The common skeleton of a collection line: a worker thread with its own database
// connection that runs a fixed number of passes and then hands over to a fresh
// instance of itself by name. Lines are started by name through a registry of
// factories, so each line's file registers itself:
//
//   static const LineRegistrar registrar("webthread", [] { return std::make_unique<TWebThread>(); });
//
// At most one instance of a line runs: starting a name whose previous instance is
// still alive asks the old one to end (a cooperative flag it polls) and the new
// thread waits for it before it begins.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "collector/app/collector_state.h"

class Connection;

class LineThread {
 public:
  LineThread(std::string name, Pane pane);
  virtual ~LineThread();
  LineThread(const LineThread&) = delete;
  LineThread& operator=(const LineThread&) = delete;

  const std::string& Name() const { return name_; }
  Pane MonitorPane() const { return pane_; }

  // The line's work on its thread; returns when the line ends. Errors never leave it.
  virtual void Execute() = 0;

  // Asks the instance to end at its next check.
  void RequestStop() { stopRequested_ = true; }
  bool StopRequested() const { return stopRequested_; }
  // True when the current work must stop: collection is paused or the instance is ending.
  bool Halted() const;

  // Passes a run makes before handing over (500 in the product; tests lower it).
  static void SetPassCount(int passes);
  static int PassCount();

 protected:
  // Opens news.mdb of the program folder on a connection of this thread. Throws StoreError.
  std::unique_ptr<Connection> OpenConnection() const;
  // A progress line into this line's monitor pane (only while monitoring), the time appended
  // by the caller as the formats say. What the line's requests found out about their
  // hosts (failing, backed off, asked to wait) goes first.
  void Progress(const std::string& line) const;
  // Starts a fresh instance by name, unless paused or this instance was asked to end.
  void RestartSelf() const;
  // Pause(ms) in the product's pacing.
  static void Wait(int ms);
  // Says in the line's pane that all of `what` (e.g. "所有信息源") lie within their interval,
  // then waits `seconds` (already scaled by the pace) for the first that is due, keeping
  // the heartbeat fresh on `db` and returning early when the line is halted.
  void WaitForDue(const std::string& what, double seconds, Connection& db) const;

 private:
  std::string name_;
  Pane pane_;
  std::atomic<bool> stopRequested_{false};
};

using LineFactory = std::function<std::unique_ptr<LineThread>()>;

// Adds (or replaces) the factory of a line name.
void RegisterLine(const std::string& name, LineFactory factory);

// Starts the line of that name ("downloadthread", "bbsthread", "weibo", "webthread",
// "orderthread"). Does nothing (false) while paused, during StopAllLines, or for an
// unknown name. Waits about 3 ms first.
bool StartLine(const std::string& name);

// True while an instance of the line is alive.
bool LineRunning(const std::string& name);
// How many instances of the line are alive (an old one may still be finishing its work).
int LiveInstances(const std::string& name);

// Asks every line to end and waits for all of them (tests, orderly exit).
void StopAllLines();

// "update cjzt set lastdt='yyyy-MM-dd hh:mm:ss'"; false on error (callers ignore it).
bool WriteHeartbeat(Connection& db);

// Registers the lines: RegisterNewsLine, RegisterForumLine, RegisterWeiboLine,
// RegisterWebLine, RegisterOrderLine, RegisterSearchLine (each defined in its line's
// file). The last three are looked up weakly: the gleanery executable links the whole collector library,
// so they are found there; a program that does not link their files goes without.
void RegisterBuiltInLines();
void RegisterNewsLine();
void RegisterForumLine();
void RegisterWeiboLine();

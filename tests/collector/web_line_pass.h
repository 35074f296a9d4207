#pragma once
// One pass of the user-defined source line on the test's own thread, with the monitor
// on and no successor started; what the line wrote into its pane. The line's normal
// registration and pass count are restored afterwards.
#include <memory>
#include <string>
#include <vector>

#include "collector/app/collector_state.h"
#include "collector/lines/line_thread.h"
#include "collector/lines/web_line.h"

inline std::vector<std::string> RunWebLinePass() {
  RegisterLine("webthread", [] { return std::unique_ptr<LineThread>(); });  // no hand-over
  LineThread::SetPassCount(1);
  Collector().monitoring = true;
  Collector().feed.Clear();
  TWebThread line;
  line.Execute();
  Collector().monitoring = false;
  LineThread::SetPassCount(500);
  RegisterWebLine();
  return Collector().feed.Drain(Pane::Web);
}

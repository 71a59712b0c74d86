// What a command call of the page carries into the application: its name,
// its JSON arguments, the means to send its one reply, the application
// handle and the shared state registered at start-up.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/task_lane.h"
#include "run/run_state.h"

namespace korvane::desktop {

// A command's one reply: a JSON text on success, a plain error text that
// rejects the page's call on failure.
struct Reply {
  static Reply success(std::string json) { return {true, std::move(json)}; }
  static Reply failure(std::string text) { return {false, std::move(text)}; }
  bool ok = false;
  std::string text;
  friend bool operator==(const Reply&, const Reply&) = default;
};

// Where the reply goes. May be sent from any thread; the shell hands it to
// the page on the main thread. Send exactly once.
class ReplySink {
 public:
  virtual ~ReplySink() = default;
  virtual void send(Reply reply) = 0;
};

// Registered once at start-up, living until the process ends: whether a
// run is in progress, the stop flag shared with it, and the lane on which
// the queue is listed.
struct SharedState {
  run::Busy busy;
  run::Cancelled cancelled;
  std::shared_ptr<TaskLane> listing = std::make_shared<TaskLane>();
  // Workbooks that a run shrinks at once; 0: one per core.
  unsigned run_workers = 0;
};

// What commands need of the window shell. Every function may be called
// from any thread unless it says otherwise.
class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // Queues `work` to the main thread's event loop, behind everything queued
  // before it. False, and `work` is dropped unrun, once the loop has ended.
  virtual bool run_on_main(std::function<void()> work) = 0;
  // Starts `task` on a background thread; the caller does not wait for it.
  virtual void start_task(std::function<void()> task) = 0;
  // Sends an event to the page; events leave in the order of the calls.
  virtual void emit(std::string_view event, std::string payload_json) = 0;
  // Sends an event that tells how far `workbook` has come, between its
  // start and its final event. While the page lags, it may be replaced by
  // the workbook's next such event before it leaves.
  virtual bool emit_step(std::string_view event, std::string_view workbook, std::string payload_json) = 0;
  virtual bool on_main_thread() const = 0;
  // Main thread only: shows the chooser for workbooks and folders and calls
  // `done` with the chosen paths (empty when cancelled) when it closes.
  virtual void choose_inputs(std::function<void(std::vector<std::string>)> done) = 0;
  // Main thread only: the dialog facility's folder chooser; `done` gets the
  // chosen folder, or nothing when cancelled.
  virtual void choose_folder(std::function<void(std::optional<std::string>)> done) = 0;
};

struct Call {
  std::string command;
  nlohmann::json args = nlohmann::json::object();
  std::shared_ptr<ReplySink> reply;
  std::shared_ptr<AppHandle> app;
  std::shared_ptr<SharedState> state;
};

}  // namespace korvane::desktop

// The application handle that commands use, over GTK and the web view.
#pragma once

#include <webkit/webkit.h>

#include <chrono>
#include <thread>

#include "commands/call.h"
#include "page_link/background_tasks.h"
#include "page_link/main_queue.h"
#include "window/page_events.h"

namespace korvane::desktop {

class GtkAppHandle final : public AppHandle {
 public:
  // Made on the main thread; `queue`, `events` and `window` live until
  // the process ends.
  GtkAppHandle(MainQueue& queue, PageEvents& events, GtkWindow* window)
      : queue_(queue), events_(events), window_(window), main_thread_(std::this_thread::get_id()) {}

  bool run_on_main(std::function<void()> work) override;
  void start_task(std::function<void()> task) override;
  void emit(std::string_view event, std::string payload_json) override;
  bool emit_step(std::string_view event, std::string_view workbook, std::string payload_json) override;
  bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_; }
  void choose_inputs(std::function<void(std::vector<std::string>)> done) override;
  void choose_folder(std::function<void(std::optional<std::string>)> done) override;

  // Waits at most `timeout` for the background tasks to end, joining their
  // threads. True when none is left; a task's objects (its call, reply and
  // JSON) are gone by then.
  bool join_tasks_for(std::chrono::milliseconds timeout) { return tasks_.join_all_for(timeout); }

 private:
  MainQueue& queue_;
  PageEvents& events_;
  GtkWindow* window_;
  std::thread::id main_thread_;
  BackgroundTasks tasks_;
};

}  // namespace korvane::desktop

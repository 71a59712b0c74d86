// Stand-ins for the window shell in tests of the commands: an application
// handle that records events and answers choosers as told, and a reply sink
// that records replies and can wait for them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "commands/call.h"

namespace korvane::desktop::testing {

class RecordingReply final : public ReplySink {
 public:
  void send(Reply reply) override {
    std::lock_guard hold(lock_);
    replies_.push_back(std::move(reply));
    arrived_.notify_all();
  }
  // The replies so far, after waiting up to ten seconds for the first.
  std::vector<Reply> wait() {
    std::unique_lock hold(lock_);
    arrived_.wait_for(hold, std::chrono::seconds(10), [&] { return !replies_.empty(); });
    return replies_;
  }
  std::vector<Reply> replies() {
    std::lock_guard hold(lock_);
    return replies_;
  }

 private:
  std::mutex lock_;
  std::condition_variable arrived_;
  std::vector<Reply> replies_;
};

class FakeApp final : public AppHandle {
 public:
  ~FakeApp() override { join(); }

  bool run_on_main(std::function<void()> work) override {
    if (!loop_running) return false;
    work();
    return true;
  }
  void start_task(std::function<void()> task) override {
    std::lock_guard hold(lock_);
    if (hold_tasks) {
      held_.push_back(std::move(task));
      return;
    }
    tasks_.emplace_back(std::move(task));
  }
  // The tasks held back so far, started latest first: work that depends on
  // the order in which tasks start shows it. Returns how many.
  std::size_t start_held_tasks() {
    std::lock_guard hold(lock_);
    const std::size_t count = held_.size();
    for (auto task = held_.rbegin(); task != held_.rend(); ++task) tasks_.emplace_back(std::move(*task));
    held_.clear();
    return count;
  }
  // Destroys the tasks held back so far unrun, as a shell does that cannot
  // start a thread.
  void drop_held_tasks() {
    std::vector<std::function<void()>> dropped;
    {
      std::lock_guard hold(lock_);
      dropped.swap(held_);
    }
  }
  void emit(std::string_view event, std::string payload) override {
    if (on_emit) on_emit(event, payload);
    const int priority = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    std::lock_guard hold(lock_);
    events.emplace_back(std::string(event), std::move(payload));
    emit_priorities.insert(priority);
  }
  // Steps are recorded like every other event (nothing here lags), and
  // also on their own, with their workbook.
  bool emit_step(std::string_view event, std::string_view workbook, std::string payload) override {
    {
      std::lock_guard hold(lock_);
      steps.emplace_back(std::string(workbook), payload);
    }
    emit(event, std::move(payload));
    return true;
  }
  std::vector<std::pair<std::string, std::string>> recorded_steps() {
    std::lock_guard hold(lock_);
    return steps;
  }
  bool on_main_thread() const override { return main_thread; }
  void choose_inputs(std::function<void(std::vector<std::string>)> done) override {
    ++choosers_shown;
    if (chosen) done(*chosen);  // otherwise dropped without an answer
  }
  void choose_folder(std::function<void(std::optional<std::string>)> done) override { done(chosen_folder); }

  void join() {
    std::vector<std::thread> tasks;
    {
      std::lock_guard hold(lock_);
      tasks.swap(tasks_);
    }
    for (std::thread& task : tasks) task.join();
  }
  std::vector<std::pair<std::string, std::string>> recorded_events() {
    std::lock_guard hold(lock_);
    return events;
  }
  // The nice values of the threads that sent events.
  std::set<int> recorded_emit_priorities() {
    std::lock_guard hold(lock_);
    return emit_priorities;
  }

  // Called first by every emit, on the emitting thread; may block or throw.
  std::function<void(std::string_view event, const std::string& payload)> on_emit;
  // Set before the calls: tasks wait in start_held_tasks until started.
  bool hold_tasks = false;
  bool loop_running = true;
  bool main_thread = true;
  std::optional<std::vector<std::string>> chosen;
  std::optional<std::string> chosen_folder;
  int choosers_shown = 0;

 private:
  std::mutex lock_;
  std::vector<std::thread> tasks_;
  std::vector<std::function<void()>> held_;
  std::vector<std::pair<std::string, std::string>> events;
  std::vector<std::pair<std::string, std::string>> steps;
  std::set<int> emit_priorities;
};

// A call of `command` with `args` (a JSON text), its reply recorded.
struct TestCall {
  TestCall(std::string command, const char* args = "{}") {
    call.command = std::move(command);
    call.args = nlohmann::json::parse(args);
    call.reply = reply;
    call.app = app;
    call.state = state;
  }
  // The tasks hold the call's handles too: the fake app must not be left
  // to go with the last of them, on its own task's thread.
  ~TestCall() { app->join(); }
  TestCall(const TestCall&) = delete;
  TestCall& operator=(const TestCall&) = delete;
  std::shared_ptr<RecordingReply> reply = std::make_shared<RecordingReply>();
  std::shared_ptr<FakeApp> app = std::make_shared<FakeApp>();
  std::shared_ptr<SharedState> state = std::make_shared<SharedState>();
  Call call;
};

}  // namespace korvane::desktop::testing

#include "shell/gtk_app_handle.h"

#include <system_error>

#include "commands/json_text.h"
#include "shell/bridge_script.h"
#include "shell/choosers.h"

namespace korvane::desktop {

bool GtkAppHandle::run_on_main(std::function<void()> work) { return queue_.post(std::move(work)); }

void GtkAppHandle::start_task(std::function<void()> task) {
  running_tasks_.fetch_add(1);
  try {
    std::thread([this, task = std::move(task)]() mutable {
      task();
      // The call, its reply and its JSON go before the count drops: at 0
      // the process may end and run its static destructors.
      task = nullptr;
      running_tasks_.fetch_sub(1);
    }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the task is dropped, and its call's reply says so.
    running_tasks_.fetch_sub(1);
  }
}

bool GtkAppHandle::emit(std::string_view event, std::string payload_json) {
  // The payload is JSON written by this program, so it is also a valid
  // script expression. Through the main queue, events keep their order and
  // stay behind replies queued before them.
  std::string script = std::string(kEventEntry) + "(" + json_text(std::string(event)) + "," + payload_json + ");";
  return queue_.post([view = view_, script = std::move(script)] {
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  });
}

void GtkAppHandle::choose_inputs(std::function<void(std::vector<std::string>)> done) {
  show_inputs_chooser(window_, std::move(done));
}

void GtkAppHandle::choose_folder(std::function<void(std::optional<std::string>)> done) {
  show_folder_chooser(window_, std::move(done));
}

}  // namespace korvane::desktop

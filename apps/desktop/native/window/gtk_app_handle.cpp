#include "window/gtk_app_handle.h"

#include "window/choosers.h"

namespace korvane::desktop {

bool GtkAppHandle::run_on_main(std::function<void()> work) { return queue_.post(std::move(work)); }

void GtkAppHandle::start_task(std::function<void()> task) {
  // With no thread to be had the task is dropped, and its call's reply
  // says so.
  (void)tasks_.start(std::move(task));
}

void GtkAppHandle::emit(std::string_view event, std::string payload_json) {
  // Once the main queue has closed, the page is going with the window: the
  // event has no one left to reach.
  (void)events_.send(event, std::move(payload_json));
}

bool GtkAppHandle::emit_step(std::string_view event, std::string_view workbook, std::string payload_json) {
  return events_.send_step(event, workbook, std::move(payload_json));
}

void GtkAppHandle::choose_inputs(std::function<void(std::vector<std::string>)> done) {
  show_inputs_chooser(window_, std::move(done));
}

void GtkAppHandle::choose_folder(std::function<void(std::optional<std::string>)> done) {
  show_folder_chooser(window_, std::move(done));
}

}  // namespace korvane::desktop

#include "commands/invoke_handler.h"

#include <exception>
#include <string>
#include <variant>

#include "commands/call_args.h"
#include "commands/pick_command.h"
#include "commands/queue_command.h"
#include "commands/reveal_command.h"
#include "commands/run_batch_command.h"
#include "commands/transforms_command.h"
#include "support/exception_text.h"

namespace korvane::desktop {
namespace {

void list_queue(const Call& call) {
  auto paths = text_list_arg(call, "paths");
  if (auto* error = std::get_if<ArgError>(&paths)) return call.reply->send(Reply::failure(error->text));
  try {
    call.reply->send(Reply::success(queue_reply_json(std::get<0>(paths))));
  } catch (const std::exception& failure) {
    call.reply->send(Reply::failure(std::string("the queue could not be listed: ") + exception_text(failure)));
  }
}

// A dropped folder of many thousand entries takes seconds to list; the
// window keeps drawing and answering meanwhile. The page reads each reply
// as the queue after the call before, so the replies leave in call order.
void queue(Call call) {
  std::shared_ptr<AppHandle> app = call.app;
  std::shared_ptr<TaskLane> lane = call.state->listing;
  lane->run(*app, [call = std::move(call)] { list_queue(call); });
}

void reveal(const Call& call) {
  auto path = text_arg(call, "path");
  if (auto* error = std::get_if<ArgError>(&path)) return call.reply->send(Reply::failure(error->text));
  // The reply leaves once the file browser has started, on a later turn of
  // the main loop.
  reveal_folder(std::get<0>(path), [reply = call.reply](Reply outcome) { reply->send(std::move(outcome)); });
}

// One store; whether a run is going does not matter, and the next accepted
// run clears it.
void stop(const Call& call) {
  call.state->cancelled.request_stop();
  call.reply->send(Reply::success("null"));
}

}  // namespace

bool invoke_handler(Call call) {
  const std::string& name = call.command;
  if (name == "transforms") {
    call.reply->send(Reply::success(catalog_json()));
  } else if (name == "queue") {
    queue(std::move(call));
  } else if (name == "reveal") {
    reveal(call);
  } else if (name == "stop") {
    stop(call);
  } else if (name == "pick") {
    std::shared_ptr<AppHandle> app = call.app;
    app->start_task([call = std::move(call)] { run_pick(call); });
  } else if (name == "run_batch") {
    start_run(std::move(call));
  } else {
    return false;
  }
  return true;
}

}  // namespace korvane::desktop

#include "commands/run_batch_command.h"

#include <exception>
#include <variant>

#include "batch/progress_events.h"
#include "batch/run_batch.h"
#include "batch/run_batch_job.h"
#include "commands/call_args.h"

namespace korvane::desktop {
namespace {

// The run's events, handed to the window shell. A closed window is an
// error the run drops: events never fail a run.
class AppEventChannel final : public batch::EventChannel {
 public:
  explicit AppEventChannel(std::shared_ptr<AppHandle> app) : app_(std::move(app)) {}
  Status emit(std::string_view event, std::string_view payload) override {
    if (app_->emit(event, std::string(payload))) return {};
    return Error::message("the window is closed");
  }

 private:
  std::shared_ptr<AppHandle> app_;
};

// The run's progress as the page gets it: a workbook's steps between its
// start and its end go out as steps, which the shell may merge while the
// page lags; everything else as the batch sends it.
EventSink page_progress_sink(AppHandle& app, batch::EventChannel& channel) {
  return [&app, &channel](const ProgressEvent& event) {
    if (const auto* step = std::get_if<StepEvent>(&event)) {
      const batch::FileStep payload = batch::FileStep::step(step->path, step->fraction);
      (void)app.emit_step(batch::kFileStepEvent, payload.path, payload.json());
      return;
    }
    batch::emit_progress(channel, event);
  };
}

template <class T>
bool take(const Arg<T>& arg, T& into, const Call& call) {
  if (const auto* error = std::get_if<ArgError>(&arg)) {
    call.reply->send(Reply::failure(error->text));
    return false;
  }
  into = std::get<T>(arg);
  return true;
}

void work_run(const Call& call, batch::AcceptedRun accepted) {
  AppEventChannel channel(call.app);
  EventSink sink = page_progress_sink(*call.app, channel);
  try {
    auto job = batch::run_batch_job(accepted.paths, accepted.options, sink);
    Result<std::string> reply = batch::finish_run(std::move(accepted), std::move(job));
    call.reply->send(reply ? Reply::success(*reply) : Reply::failure(reply.error().display()));
  } catch (const std::exception& failure) {
    // `accepted` has released Busy on the way out.
    call.reply->send(Reply::failure(std::string("the run ended unexpectedly: ") + failure.what()));
  }
}

}  // namespace

void start_run(Call call) {
  batch::RunRequest request;
  if (!take(text_list_arg(call, "paths"), request.paths, call) || !take(text_arg(call, "output"), request.output, call) ||
      !take(text_list_arg(call, "transforms"), request.transforms, call) ||
      !take(number_arg(call, "minSavingPercent"), request.min_saving_percent, call)) {
    return;
  }
  auto accepted = batch::accept_run(call.state->busy, call.state->cancelled, request);
  if (!accepted) {
    call.reply->send(Reply::failure(accepted.error().display()));
    return;
  }
  std::shared_ptr<AppHandle> app = call.app;
  auto run = std::make_shared<batch::AcceptedRun>(std::move(accepted).value());
  app->start_task([call = std::move(call), run] { work_run(call, std::move(*run)); });
}

}  // namespace korvane::desktop

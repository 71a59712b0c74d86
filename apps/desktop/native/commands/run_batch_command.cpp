#include "commands/run_batch_command.h"

#include <algorithm>
#include <exception>
#include <variant>

#include "batch/run_batch_job.h"
#include "commands/background_priority.h"
#include "commands/call_args.h"
#include "run/progress_events.h"
#include "run/run_batch.h"
#include "support/exception_text.h"
#include "vocabulary/error.h"

namespace korvane::desktop {
namespace {

// The run's events, handed to the window shell. Once the window is closed
// they are dropped: events never fail a run.
class AppEventChannel final : public run::EventChannel {
 public:
  explicit AppEventChannel(std::shared_ptr<AppHandle> app) : app_(std::move(app)) {}
  void emit(std::string_view event, std::string_view payload) override { app_->emit(event, std::string(payload)); }

 private:
  std::shared_ptr<AppHandle> app_;
};

// The engine ends a workbook that the stop cut short as it ends any other
// failure: why "other", with the text "operation cancelled". The page reads
// "stopped" from the why alone, so it is told the stop's own cancellations
// as stopped, like the workbooks the stop kept from starting; their text
// stays. Every other failure, also one that ends after the stop, stays
// "other" and reads as not written.
bool cut_short_by_stop(const FileReport& report) {
  return report.outcome.kind == Outcome::Kind::Failed && report.outcome.why == StepReason::Other &&
         report.outcome.text == Error::cancelled().display();
}

void tell_stopped(FileReport& report) {
  if (cut_short_by_stop(report)) report.outcome.why = StepReason::Stopped;
}

// The run's progress as the page gets it: a workbook's steps between its
// start and its end go out as steps, which the shell may merge while the
// page lags; everything else as the batch sends it.
EventSink page_progress_sink(AppHandle& app, run::EventChannel& channel) {
  return [&app, &channel](const ProgressEvent& event) {
    if (const auto* step = std::get_if<StepEvent>(&event)) {
      const run::FileStep payload = run::FileStep::step(step->path, step->fraction);
      (void)app.emit_step(run::kFileStepEvent, payload.path, payload.json());
      return;
    }
    if (const auto* done = std::get_if<DoneEvent>(&event); done && done->report && cut_short_by_stop(*done->report)) {
      FileReport told = *done->report;
      tell_stopped(told);
      run::emit_progress(channel, DoneEvent{done->done, done->total, &told});
      return;
    }
    run::emit_progress(channel, event);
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

// The failure's text, `context` before `what`; when even that cannot be
// made, "out of memory", which fits in a string's own bytes.
std::string failure_text(std::string_view context, const char* what) noexcept {
  try {
    return std::string(context) + what;
  } catch (const std::exception&) {
    return kOutOfMemoryText;
  }
}

// Sends a failure that names `what`. When memory runs out on the reply's
// way, the reply itself tells the page "out of memory"; when even that
// cannot be sent, it tries again as the call lets it go.
void reply_failure(ReplySink& reply, std::string_view context, const char* what) noexcept {
  try {
    reply.send(Reply::failure(failure_text(context, what)));
  } catch (const std::exception&) {  // nothing is left to tell the page with now
  }
}

void work_run(const Call& call, run::AcceptedRun accepted) {
  // The job's workers are started from this thread and inherit its
  // priority; the thread ends with the run.
  (void)lower_to_background_priority();
  try {
    AppEventChannel channel(call.app);
    const EventSink sink = page_progress_sink(*call.app, channel);
    auto job = batch::run_batch_job(accepted.paths, accepted.options, sink, call.state->run_workers);
    if (job) std::ranges::for_each(job->files, tell_stopped);
    Result<std::string> reply = run::finish_run(std::move(accepted), std::move(job));
    call.reply->send(reply ? Reply::success(std::move(*reply)) : Reply::failure(reply.error().display()));
  } catch (const std::exception& failure) {  // memory ran out outside the job
    accepted.busy.release();  // before the reply, which lets the page start another run
    reply_failure(*call.reply, "the run ended unexpectedly: ", exception_text(failure));
  }
}

void accept_and_start(Call call) {
  run::RunRequest request;
  if (!take(text_list_arg(call, "paths"), request.paths, call) || !take(text_arg(call, "output"), request.output, call) ||
      !take(text_list_arg(call, "transforms"), request.transforms, call) ||
      !take(number_arg(call, "minSavingPercent"), request.min_saving_percent, call)) {
    return;
  }
  discard_args(call);
  auto accepted = run::accept_run(call.state->busy, call.state->cancelled, request);
  if (!accepted) {
    call.reply->send(Reply::failure(accepted.error().display()));
    return;
  }
  std::shared_ptr<AppHandle> app = call.app;
  auto held = std::make_shared<run::AcceptedRun>(std::move(accepted).value());
  app->start_task([call = std::move(call), held] { work_run(call, std::move(*held)); });
}

}  // namespace

void start_run(Call call) {
  const std::shared_ptr<ReplySink> reply = call.reply;
  // Nothing is held when this fails: the accepted run, and Busy with it,
  // ends with the task that was not started.
  try {
    accept_and_start(std::move(call));
  } catch (const std::exception& failure) {  // memory ran out, or no thread could be had
    reply_failure(*reply, "the run could not start: ", exception_text(failure));
  }
}

}  // namespace korvane::desktop

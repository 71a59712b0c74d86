/*
 * Turns per-file progress into JSON event payloads and sends them on an event channel. A FileStep
 * is built for one of three moments: a file started (fraction 0), a file advanced to a fraction,
 * or a file finished with its report. json() writes every key each time, with null for the fields
 * that moment leaves empty. emit_progress picks the moment from the ProgressEvent variant, and a
 * finished file also sends the batch count of done over total.
 */
#include "batch/progress_events.h"

#include "support/display_path.h"
#include "support/json_writer.h"

namespace korvane::batch {

FileStep FileStep::start(const std::filesystem::path& path) { return step(path, 0.0); }

FileStep FileStep::step(const std::filesystem::path& path, double fraction) {
  FileStep step;
  step.path = display_path(path);
  step.fraction = fraction;
  return step;
}

FileStep FileStep::done(const FileReport& report) {
  FileStep step;
  step.path = display_path(report.path);
  step.outcome = report.outcome.kind;
  // The reason is sent only for a failed outcome; with any other kind, why stays empty and is
  // written as null.
  if (report.outcome.kind == Outcome::Kind::Failed) step.why = report.outcome.why;
  step.after_bytes = report.after_bytes;
  for (const MeasuredSaving& saving : report.savings) {
    // Savings of zero bytes are left out of the event.
    if (saving.bytes != 0) step.savings.push_back(saving);
  }
  return step;
}

std::string FileStep::json() const {
  JsonWriter json;
  json.begin_object();
  json.key("path").string(path);
  json.key("fraction");
  fraction ? json.number(*fraction) : json.null();
  json.key("outcome");
  // The name comes from a temporary Outcome built around the kept kind, since FileStep holds the
  // kind alone.
  outcome ? json.string(Outcome{*outcome, {}, StepReason::Other}.name()) : json.null();
  json.key("why");
  why ? json.string(step_reason_name(*why)) : json.null();
  json.key("after_bytes");
  after_bytes ? json.number(*after_bytes) : json.null();
  json.key("savings").begin_array();
  for (const MeasuredSaving& saving : savings) {
    json.begin_object().key("slug").string(saving.id.key()).key("bytes").number(saving.bytes).end_object();
  }
  json.end_array();
  json.end_object();
  return std::move(json).text();
}

std::string batch_progress_json(std::uint64_t done, std::uint64_t total) {
  JsonWriter json;
  json.begin_object().key("done").number(done).key("total").number(total).end_object();
  return std::move(json).text();
}

Status emit_file_step(EventChannel& channel, const FileStep& step) { return channel.emit(kFileStepEvent, step.json()); }

void emit_progress(EventChannel& channel, const ProgressEvent& event) {
  if (const auto* start = std::get_if<StartEvent>(&event)) {
    (void)emit_file_step(channel, FileStep::start(start->path));
  } else if (const auto* step = std::get_if<StepEvent>(&event)) {
    (void)emit_file_step(channel, FileStep::step(step->path, step->fraction));
  } else if (const auto* done = std::get_if<DoneEvent>(&event); done != nullptr && done->report != nullptr) {
    (void)emit_file_step(channel, FileStep::done(*done->report));
    (void)channel.emit(kBatchProgressEvent, batch_progress_json(done->done, done->total));
  }
}

EventSink progress_sink(EventChannel& channel) {
  return [&channel](const ProgressEvent& event) { emit_progress(channel, event); };
}

}  // namespace korvane::batch

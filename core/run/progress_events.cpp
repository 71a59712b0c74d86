/*
 * Builds the payloads of the file-step and batch-progress events and sends them through an
 * EventChannel. A FileStep comes from start, step or done, and each fills only the fields that its
 * stage has. json() then writes all six members with a JsonWriter, using null for each unset
 * optional. emit_progress maps one ProgressEvent to events: a start or a step sends one file-step,
 * and a done sends the final file-step and then the batch counts, in that order.
 */
#include "run/progress_events.h"

#include "run/json_writer.h"
#include "support/display_path.h"

namespace korvane::run {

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
  // The reason is copied only for a failed outcome, so every other outcome writes why as null.
  if (report.outcome.kind == Outcome::Kind::Failed) step.why = report.outcome.why;
  step.after_bytes = report.after_bytes;
  for (const MeasuredSaving& saving : report.savings) {
    // Zero savings are dropped, so a report with CalcChain 0 and Shapes 400 lists only shapes.
    if (saving.bytes != 0) step.savings.push_back(saving);
  }
  return step;
}

std::string FileStep::json() const {
  JsonWriter writer;
  writer.begin_object();
  writer.key("path").string(path);
  writer.key("fraction");
  // The fraction is absent at the end, so a done step writes null here, and so does a start or
  // step whose fraction is not finite.
  fraction ? writer.number(*fraction) : writer.null();
  writer.key("outcome");
  outcome ? writer.string(Outcome::kind_name(*outcome)) : writer.null();
  writer.key("why");
  why ? writer.string(step_reason_name(*why)) : writer.null();
  writer.key("after_bytes");
  after_bytes ? writer.number(*after_bytes) : writer.null();
  writer.key("savings").begin_array();
  for (const MeasuredSaving& saving : savings) {
    writer.begin_object().key("slug").string(saving.id.key()).key("bytes").number(saving.bytes).end_object();
  }
  writer.end_array();
  writer.end_object();
  return writer.take();
}

std::string batch_progress_json(std::uint64_t done, std::uint64_t total) {
  JsonWriter writer;
  writer.begin_object().key("done").number(done).key("total").number(total).end_object();
  return writer.take();
}

void emit_file_step(EventChannel& channel, const FileStep& step) { channel.emit(kFileStepEvent, step.json()); }

void emit_progress(EventChannel& channel, const ProgressEvent& event) {
  if (const auto* start = std::get_if<StartEvent>(&event)) {
    emit_file_step(channel, FileStep::start(start->path));
  } else if (const auto* step = std::get_if<StepEvent>(&event)) {
    emit_file_step(channel, FileStep::step(step->path, step->fraction));
  } else if (const auto* done = std::get_if<DoneEvent>(&event); done != nullptr && done->report != nullptr) {
    emit_file_step(channel, FileStep::done(*done->report));
    channel.emit(kBatchProgressEvent, batch_progress_json(done->done, done->total));
  }
}

}  // namespace korvane::run

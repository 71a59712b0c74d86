#include "run/progress_events.h"

#include "run/compact_json.h"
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
  if (report.outcome.kind == Outcome::Kind::Failed) step.why = report.outcome.why;
  step.after_bytes = report.after_bytes;
  for (const MeasuredSaving& saving : report.savings) {
    if (saving.bytes != 0) step.savings.push_back(saving);
  }
  return step;
}

std::string FileStep::json() const {
  using Json = nlohmann::ordered_json;
  Json json;
  json["path"] = path;
  json["fraction"] = fraction ? Json(*fraction) : Json();
  json["outcome"] = outcome ? Json(Outcome::kind_name(*outcome)) : Json();
  json["why"] = why ? Json(step_reason_name(*why)) : Json();
  json["after_bytes"] = after_bytes ? Json(*after_bytes) : Json();
  json["savings"] = Json::array();
  for (const MeasuredSaving& saving : savings) {
    json["savings"].push_back(Json{{"slug", saving.id.key()}, {"bytes", saving.bytes}});
  }
  return compact_json(json);
}

std::string batch_progress_json(std::uint64_t done, std::uint64_t total) {
  return compact_json(nlohmann::ordered_json{{"done", done}, {"total", total}});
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

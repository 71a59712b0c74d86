/*
 * Turns a BatchReport into one JSON object: a "files" array with one object per file report, then
 * the totals, the three counts, the unreadable lines and the elapsed time. Every path is checked
 * before anything is written, so a report with a path that is not valid UTF-8 yields an error and
 * no partial text. Free text such as reasons, errors and unreadable lines is passed through
 * to_valid_utf8 instead, so it never makes the call fail.
 */
#include "batch/batch_report.h"

#include "support/json_writer.h"
#include "support/text.h"

namespace korvane::batch {

namespace {

void write_file(JsonWriter& json, const FileReport& file) {
  json.begin_object();
  json.key("path").string(file.path.native());
  json.key("before_bytes").number(file.before_bytes);
  json.key("after_bytes").number(file.after_bytes);
  json.key("savings").begin_array();
  for (const MeasuredSaving& saving : file.savings) {
    json.begin_object().key("id").string(saving.id.key()).key("bytes").number(saving.bytes).end_object();
  }
  json.end_array();
  json.key("outcome").string(file.outcome.name());
  // The outcome kind alone decides the extra keys: a shrunk file gets none, an unchanged one gets
  // "reason", and a failed one gets "error" and "why".
  switch (file.outcome.kind) {
    case Outcome::Kind::Shrunk: break;
    case Outcome::Kind::Unchanged: json.key("reason").string(text::to_valid_utf8(file.outcome.text)); break;
    case Outcome::Kind::Failed:
      json.key("error").string(text::to_valid_utf8(file.outcome.text));
      json.key("why").string(step_reason_name(file.outcome.why));
      break;
  }
  json.end_object();
}

}  // namespace

Result<std::string> batch_report_json(const BatchReport& report) {
  for (const FileReport& file : report.files) {
    // Paths are refused here rather than repaired with to_valid_utf8, unlike the text fields
    // written below.
    if (!text::is_valid_utf8(file.path.native())) {
      return Error::message("JSON error: path contains invalid UTF-8 characters");
    }
  }
  JsonWriter json;
  json.begin_object();
  json.key("files").begin_array();
  for (const FileReport& file : report.files) write_file(json, file);
  json.end_array();
  json.key("total_before_bytes").number(report.total_before_bytes);
  json.key("total_after_bytes").number(report.total_after_bytes);
  json.key("shrunk").number(report.shrunk);
  json.key("unchanged").number(report.unchanged);
  json.key("failed").number(report.failed);
  json.key("unreadable").begin_array();
  for (const std::string& line : report.unreadable) json.string(text::to_valid_utf8(line));
  json.end_array();
  json.key("elapsed_seconds").number(report.elapsed_seconds);
  json.end_object();
  return std::move(json).text();
}

}  // namespace korvane::batch

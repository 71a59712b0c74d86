#include "run/file_report_json.h"

namespace korvane::run {

namespace {

// What the outcome adds to the kind's name, under the reader's key for why
// a workbook failed: nothing for a shrunk workbook, the reason for an
// unchanged one, the error and why for a failed one.
void write_outcome_detail(JsonWriter& writer, const Outcome& outcome, std::string_view why_key) {
  switch (outcome.kind) {
    case Outcome::Kind::Shrunk: break;
    case Outcome::Kind::Unchanged: writer.key("reason").string(outcome.text); break;
    case Outcome::Kind::Failed:
      writer.key("error").string(outcome.text);
      writer.key(why_key).string(step_reason_name(outcome.why));
      break;
  }
}

}  // namespace

void write_reply_file(JsonWriter& writer, const FileReport& report) {
  writer.begin_object();
  writer.key("path").string(report.path);
  writer.key("before_bytes").number(report.before_bytes);
  writer.key("after_bytes").number(report.after_bytes);
  writer.key("savings").begin_array();
  for (const MeasuredSaving& saving : report.savings) {
    writer.begin_object().key("id").string(saving.id.key()).key("bytes").number(saving.bytes).end_object();
  }
  writer.end_array();
  writer.key("outcome").string(report.outcome.name());
  write_outcome_detail(writer, report.outcome, "why");
  writer.end_object();
}

std::string tool_line_json(const FileReport& report, double seconds) {
  JsonWriter writer;
  writer.begin_object();
  writer.key("path").string(report.path);
  writer.key("outcome").string(report.outcome.name());
  write_outcome_detail(writer, report.outcome, "step_reason");
  writer.key("before_bytes").number(report.before_bytes);
  writer.key("after_bytes").number(report.after_bytes);
  writer.key("savings").begin_object();
  for (const MeasuredSaving& saving : report.savings) writer.key(saving.id.key()).number(saving.bytes);
  writer.end_object();
  writer.key("seconds").number(seconds);
  writer.end_object();
  return writer.take();
}

}  // namespace korvane::run

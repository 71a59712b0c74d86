#include "run/file_report_json.h"

#include "support/text.h"

namespace korvane::run {

namespace {

using Json = nlohmann::ordered_json;

// What the outcome adds to the kind's name, under the reader's key for why
// a workbook failed: nothing for a shrunk workbook, the reason for an
// unchanged one, the error and why for a failed one.
void add_outcome_detail(Json& json, const Outcome& outcome, std::string text, const char* why_key) {
  switch (outcome.kind) {
    case Outcome::Kind::Shrunk: break;
    case Outcome::Kind::Unchanged: json["reason"] = std::move(text); break;
    case Outcome::Kind::Failed:
      json["error"] = std::move(text);
      json[why_key] = step_reason_name(outcome.why);
      break;
  }
}

}  // namespace

Json reply_file_json(const FileReport& report) {
  Json json;
  json["path"] = report.path;
  json["before_bytes"] = report.before_bytes;
  json["after_bytes"] = report.after_bytes;
  json["savings"] = Json::array();
  for (const MeasuredSaving& saving : report.savings) {
    json["savings"].push_back(Json{{"id", saving.id.key()}, {"bytes", saving.bytes}});
  }
  json["outcome"] = report.outcome.name();
  add_outcome_detail(json, report.outcome, text::to_valid_utf8(report.outcome.text), "why");
  return json;
}

Json tool_line_json(const FileReport& report, double seconds) {
  Json line;
  line["path"] = report.path;
  line["outcome"] = report.outcome.name();
  add_outcome_detail(line, report.outcome, report.outcome.text, "step_reason");
  line["before_bytes"] = report.before_bytes;
  line["after_bytes"] = report.after_bytes;
  Json savings = Json::object();
  for (const MeasuredSaving& saving : report.savings) savings[std::string(saving.id.key())] = saving.bytes;
  line["savings"] = savings;
  line["seconds"] = seconds;
  return line;
}

}  // namespace korvane::run

/*
 * Turns a finished batch report into the compact JSON reply: one object per workbook with its
 * sizes, per-reduction savings and outcome, then the run's totals, outcome counts, unreadable
 * lines and elapsed time. Keys come out in the order they are set, as ordered_json keeps insertion
 * order. Paths are checked for valid UTF-8 before anything is built, while outcome texts and
 * unreadable lines are made valid.
 */
#include "run/batch_report_json.h"

#include "run/compact_json.h"
#include "support/text.h"

namespace korvane::desktop {

namespace {

using Json = nlohmann::ordered_json;

// "savings" is always present, as an empty array when nothing was saved; "reason" appears only for
// Unchanged, "error" and "why" only for Failed, and Shrunk adds nothing.
Json file_json(const FileReport& file) {
  Json json;
  json["path"] = file.path.native();
  json["before_bytes"] = file.before_bytes;
  json["after_bytes"] = file.after_bytes;
  json["savings"] = Json::array();
  for (const MeasuredSaving& saving : file.savings) {
    json["savings"].push_back(Json{{"id", saving.id.key()}, {"bytes", saving.bytes}});
  }
  json["outcome"] = file.outcome.name();
  switch (file.outcome.kind) {
    case Outcome::Kind::Shrunk: break;
    case Outcome::Kind::Unchanged: json["reason"] = text::to_valid_utf8(file.outcome.text); break;
    case Outcome::Kind::Failed:
      json["error"] = text::to_valid_utf8(file.outcome.text);
      json["why"] = step_reason_name(file.outcome.why);
      break;
  }
  return json;
}

}  // namespace

Result<std::string> batch_report_json(const batch::BatchReport& report) {
  for (const FileReport& file : report.files) {
    // Paths are refused, not repaired: one invalid path fails the whole reply before any JSON is
    // built.
    if (!text::is_valid_utf8(file.path.native())) {
      return Error::message("JSON error: path contains invalid UTF-8 characters");
    }
  }
  Json json;
  json["files"] = Json::array();
  for (const FileReport& file : report.files) json["files"].push_back(file_json(file));
  json["total_before_bytes"] = report.total_before_bytes;
  json["total_after_bytes"] = report.total_after_bytes;
  json["shrunk"] = report.shrunk;
  json["unchanged"] = report.unchanged;
  json["failed"] = report.failed;
  json["unreadable"] = Json::array();
  for (const std::string& line : report.unreadable) json["unreadable"].push_back(text::to_valid_utf8(line));
  json["elapsed_seconds"] = report.elapsed_seconds;
  return compact_json(json);
}

}  // namespace korvane::desktop

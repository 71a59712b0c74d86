#include "run/batch_report_json.h"

#include "run/compact_json.h"
#include "run/file_report_json.h"
#include "support/text.h"

namespace korvane::run {

namespace {

using Json = nlohmann::ordered_json;

}  // namespace

Result<std::string> batch_report_json(const batch::BatchReport& report) {
  for (const FileReport& file : report.files) {
    if (!text::is_valid_utf8(file.path)) {
      return Error::message("JSON error: path contains invalid UTF-8 characters");
    }
  }
  Json json;
  json["files"] = Json::array();
  for (const FileReport& file : report.files) json["files"].push_back(reply_file_json(file));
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

}  // namespace korvane::run

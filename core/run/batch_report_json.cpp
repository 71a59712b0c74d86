/*
 * Serializes a batch report to the run reply's JSON with JsonWriter, in two forms: a strict one
 * that refuses any file path that is not UTF-8, and a lossy one that writes such paths with
 * replacement marks.
 */
#include "run/batch_report_json.h"

#include "run/file_report_json.h"
#include "run/json_writer.h"
#include "support/text.h"

namespace korvane::run {

Result<std::string> batch_report_json(const batch::BatchReport& report) {
  // Every path is checked before any output is made, so a bad path yields only the error and never
  // partial JSON. Only file paths are checked; other strings get U+FFFD from the writer.
  for (const FileReport& file : report.files) {
    if (!text::is_valid_utf8(file.path)) {
      return Error::message("JSON error: path contains invalid UTF-8 characters");
    }
  }
  return lossy_batch_report_json(report);
}

std::string lossy_batch_report_json(const batch::BatchReport& report) {
  JsonWriter writer;
  writer.begin_object();
  writer.key("files").begin_array();
  // Each entry is written by write_reply_file into this same writer, so commas between entries
  // come from the writer's state.
  for (const FileReport& file : report.files) write_reply_file(writer, file);
  writer.end_array();
  writer.key("total_before_bytes").number(report.total_before_bytes);
  writer.key("total_after_bytes").number(report.total_after_bytes);
  writer.key("shrunk").number(report.shrunk);
  writer.key("unchanged").number(report.unchanged);
  writer.key("failed").number(report.failed);
  writer.key("unreadable").begin_array();
  for (const std::string& line : report.unreadable) writer.string(line);
  writer.end_array();
  writer.key("elapsed_seconds").number(report.elapsed_seconds);
  writer.end_object();
  return writer.take();
}

}  // namespace korvane::run

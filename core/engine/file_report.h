// The result of one workbook of a run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "transforms/transform_id.h"

namespace korvane {

// Why a workbook failed, as the page reads it.
enum class StepReason : std::uint8_t {
  DestinationTaken = 0,
  NameTaken = 1,
  Stopped = 2,
  Other = 3,
};

// "destination_taken", "name_taken", "stopped", "other".
std::string_view step_reason_name(StepReason reason);

struct MeasuredSaving {
  TransformId id;
  std::uint64_t bytes = 0;
  friend bool operator==(const MeasuredSaving&, const MeasuredSaving&) = default;
};

struct Outcome {
  enum class Kind : std::uint8_t { Shrunk, Unchanged, Failed };

  static Outcome shrunk() { return {Kind::Shrunk, {}, StepReason::Other}; }
  static Outcome unchanged(std::string reason) { return {Kind::Unchanged, std::move(reason), StepReason::Other}; }
  static Outcome failed(std::string error, StepReason why) { return {Kind::Failed, std::move(error), why}; }

  // "shrunk", "unchanged", "failed".
  static std::string_view kind_name(Kind kind);
  std::string_view name() const { return kind_name(kind); }

  Kind kind;
  std::string text;  // the unchanged reason or the failure's error text
  StepReason why;    // meaningful for Kind::Failed only
};

// What a run keeps of one finished workbook until its report: no more than
// the report shows, since a run of many files holds one of these for each.
struct FileReport {
  // A failed report: no savings, before and after both `size`.
  static FileReport failed(const std::filesystem::path& path, std::string error, StepReason why, std::uint64_t size);

  // The source's path as its bytes: a std::filesystem::path would also hold
  // the list of its components, several times the bytes of the path.
  std::string path;
  std::uint64_t before_bytes = 0;
  std::uint64_t after_bytes = 0;
  std::vector<MeasuredSaving> savings;  // ordered by id; shrunk outcomes only
  Outcome outcome = Outcome::shrunk();
};

}  // namespace korvane

// The engine's one error type. Every fallible operation returns its result
// or an Error; the error's display text is what the user reads.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "vocabulary/io_error.h"
#include "vocabulary/zip_error.h"

namespace korvane {

class Error {
 public:
  // Tag values 0 to 8, in this order.
  enum class Kind : std::uint8_t {
    Io,
    Zip,
    InvalidPackage,
    Message,
    Unsupported,
    ResourceLimit,
    Verification,
    NotWorkbook,
    Cancelled,
  };

  static Error io(IoError error);
  static Error zip(ZipError error);
  static Error invalid_package(std::string text);
  // A complete sentence shown without a prefix.
  static Error message(std::string text);
  static Error unsupported(std::string text);
  // `what` names only what was counted ("input bytes"), never the numbers.
  static Error resource_limit(std::string what);
  static Error verification(std::string text);
  static Error not_workbook(std::string advice);
  static Error cancelled();

  Kind kind() const { return kind_; }
  // The payload text: the I/O or ZIP error's text, or the given text.
  const std::string& detail() const { return detail_; }
  // The message shown to the user, e.g. "invalid package: empty ZIP".
  std::string display() const;

  friend bool operator==(const Error&, const Error&) = default;

 private:
  Error(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}

  Kind kind_;
  std::string detail_;
};

std::ostream& operator<<(std::ostream& out, const Error& error);

// Builders with fixed texts, shared by the package readers.
Error workbook_part_missing();
Error non_utf8_member_name();
Error override_not_absolute();
Error missing_root_relationships();
Error missing_workbook_relationships();
Error sheet_missing_relationship();
Error invalid_sheet_id();
Error metadata_size_overflow();

}  // namespace korvane

// Errors of the ZIP archive reader and writer. Their text is what follows
// "invalid ZIP: " when one reaches the user.
#pragma once

#include <string>
#include <string_view>

#include "vocabulary/io_error.h"

namespace korvane {

struct ZipError {
  std::string text;

  static ZipError io(const IoError& error) { return {"i/o error: " + error.text}; }
  static ZipError invalid_archive(std::string_view detail) {
    return {"invalid Zip archive: " + std::string(detail)};
  }
  static ZipError unsupported_archive(std::string_view detail) {
    return {"unsupported Zip archive: " + std::string(detail)};
  }
  static ZipError file_not_found() { return {"specified file not found in archive"}; }
  static ZipError compression_method(std::string_view detail) {
    return {"compression method not supported: " + std::string(detail)};
  }
};

}  // namespace korvane

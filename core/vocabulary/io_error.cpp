#include "vocabulary/io_error.h"

#include <cstring>

namespace korvane {

IoError IoError::from_errno(int code) {
  char buffer[256];
  // GNU strerror_r returns the message, which may or may not live in buffer.
  const char* description = strerror_r(code, buffer, sizeof buffer);
  return IoError{std::string(description) + " (os error " + std::to_string(code) + ")", code};
}

IoError IoError::unexpected_eof() { return IoError{"failed to fill whole buffer", 0}; }

IoError IoError::write_zero() { return IoError{"failed to write whole buffer", 0}; }

IoError IoError::other(std::string text) { return IoError{std::move(text), 0}; }

IoError IoError::at_path(std::string_view path) const {
  return IoError{text + " at path \"" + std::string(path) + "\"", os_code};
}

}  // namespace korvane

/*
 * Maps the two allocation failures to one fixed text and passes every other exception's what()
 * through unchanged.
 */
#include "support/exception_text.h"

#include <new>
#include <stdexcept>

namespace korvane {

const char* exception_text(const std::exception& failure) noexcept {
  if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr ||
      dynamic_cast<const std::length_error*>(&failure) != nullptr) {
    return kOutOfMemoryText;
  }
  return failure.what();
}

}  // namespace korvane

// What people read of a caught exception.
#pragma once

#include <exception>

namespace korvane {

// What every message says when memory ran out: short enough to be held in
// a string's own bytes, so that it can be told without memory.
inline constexpr char kOutOfMemoryText[] = "out of memory";

// The exception's text for a message: "out of memory" for memory that was
// refused (std::bad_alloc and its kin) or a size too large to ask for
// (std::length_error), whose own texts only name a library type or
// function; otherwise its what(). Allocates nothing, so it serves when
// memory has run out.
const char* exception_text(const std::exception& failure) noexcept;

}  // namespace korvane

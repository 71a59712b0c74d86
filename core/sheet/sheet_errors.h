// The errors that the worksheet passes report about a worksheet part.
#pragma once

#include <string_view>

#include "support/xml/xml_error.h"
#include "vocabulary/error.h"

namespace korvane::sheet {

// "worksheet XML in {part}: the part ends inside {what}", e.g. "a row".
Error truncated(std::string_view part, std::string_view what);
// xml::part_error for a worksheet: "worksheet XML in {part}: {the reader's
// text}", or a resource limit for an event or a nesting past the caps.
Error xml_error(std::string_view part, const xml::XmlError& error);
// Error::Verification "{part}: {message}".
Error verification_failed(std::string_view part, std::string_view message);

}  // namespace korvane::sheet

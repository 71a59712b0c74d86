// What the developer tool tells a person on stderr: one line per thing
// told, with nothing in it that a terminal would act on, whatever a
// workbook or a file name holds.
#pragma once

#include <initializer_list>
#include <string_view>

namespace korvane::devtool {

// Writes the pieces on stderr as one line, each shown as text::visible_text
// shows it (control characters escaped, ill-formed UTF-8 as U+FFFD), and
// ends the line. The line is written at once, so that it arrives whole;
// when memory has run out, a piece at a time. Never throws.
void tell(std::initializer_list<std::string_view> pieces) noexcept;

}  // namespace korvane::devtool

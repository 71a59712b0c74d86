// Text from workbooks, file names and the system, made safe to show on a
// terminal: messages on stderr and other lines for people.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace korvane::text {

// The text as one line that a terminal shows as it is. Each control
// character is written as an escape that names it: \t, \n and \r for those
// three, \xHH for the other C0 characters and DEL, \uHHHH for the C1
// characters U+0080 to U+009F, the line and paragraph separators U+2028
// and U+2029 and the bidi controls (U+061C, U+200E, U+200F, U+202A to
// U+202E, U+2066 to U+2069); the backslash itself becomes \\, so that
// every escape reads one way. Nothing in the result can end the line (also
// for a reader that splits on Unicode line ends), move the cursor, start a
// terminal command or make a terminal show the rest of the line in another
// order. Each ill-formed UTF-8 sequence
// becomes one U+FFFD, as display_path shows a path; every other character
// is kept.
std::string visible_text(std::string_view text);

// Writes visible_text(text) to `out` a piece at a time, allocating
// nothing: for the message that must still be told when memory ran out.
void write_visible_text(std::ostream& out, std::string_view text);

}  // namespace korvane::text

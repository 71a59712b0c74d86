/*
 * Answers whether a code point is a letter or digit by asking ICU's u_isalnum.
 */
#include "support/unicode_class.h"

#include <unicode/uchar.h>

namespace korvane::text {

// The code point is cast to ICU's UChar32, and any nonzero answer reads as true.
bool is_letter_or_digit(char32_t code_point) { return u_isalnum(static_cast<UChar32>(code_point)) != 0; }

}  // namespace korvane::text

// Unicode character classes beyond White_Space.
#pragma once

namespace korvane::text {

// A letter (general category L*) or a decimal digit (Nd).
bool is_letter_or_digit(char32_t code_point);

}  // namespace korvane::text

// Full Unicode case mapping, for names that users see as the same whatever
// their letter case (beyond A-Z).
#pragma once

#include <string>
#include <string_view>

namespace korvane::text {

// Lower-cases UTF-8 text with the full, locale-independent Unicode mapping
// (one character may become several). Invalid sequences become U+FFFD.
// Throws std::bad_alloc when memory runs out, as operator new does, and
// std::length_error for text of 2^31 bytes or more.
std::string unicode_lowercase(std::string_view utf8);

}  // namespace korvane::text

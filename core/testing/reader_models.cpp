#include "testing/reader_models.h"

namespace korvane::testing {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The white space each reading skips before a number: both skip space,
// tab, line feed and carriage return; the whole-text reading also the
// vertical tab and form feed, which XML does not allow anyway.
bool is_leading_space(char c, NumberReading reading) {
  if (c == ' ' || c == '\t' || c == '\n' || c == '\r') return true;
  return reading == NumberReading::WholeText && (c == '\v' || c == '\f');
}

}  // namespace

std::optional<std::int64_t> read_number(std::string_view text, NumberReading reading) {
  if (text.empty()) return reading == NumberReading::WholeText ? std::optional<std::int64_t>(0) : std::nullopt;
  std::size_t at = 0;
  while (at < text.size() && is_leading_space(text[at], reading)) ++at;
  const bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  const std::size_t digits = at;
  // The whole-text reader holds numbers in signed 32 bits: 2147483648 and
  // 4294967295 were refused as a column's max, 2147483647 taken.
  const std::int64_t largest = reading == NumberReading::WholeText ? 0x7FFF'FFFFll : 0xFFFF'FFFFll;
  std::int64_t magnitude = 0;
  for (; at < text.size() && is_digit(text[at]); ++at) {
    magnitude = magnitude * 10 + (text[at] - '0');
    if (magnitude > largest) return std::nullopt;
  }
  if (at == digits) return std::nullopt;
  if (reading == NumberReading::WholeText && at != text.size()) return std::nullopt;
  return negative ? -magnitude : magnitude;
}

std::optional<std::uint32_t> read_index(std::string_view text, NumberReading reading) {
  const auto number = read_number(text, reading);
  if (!number || *number < 0) return std::nullopt;
  return static_cast<std::uint32_t>(*number);
}

bool read_flag(std::string_view text, FlagReading reading) {
  if (reading == FlagReading::Exact) return text == "1" || text == "true";
  if (text == "true" || text == "t" || text == "on") return true;
  const auto number = read_number(text, NumberReading::LeadingDigits);
  return number && *number != 0;
}

}  // namespace korvane::testing

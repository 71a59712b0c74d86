// Small text rules used throughout the engine: strict UTF-8, the Unicode
// White_Space set and letters or digits, ASCII-only case folding and unsigned
// decimals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::text {

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates,
// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Decodes the UTF-8 sequence at bytes[pos]; returns the code point and
// advances pos, or nothing (pos unchanged) when the sequence is malformed.
std::optional<char32_t> decode_utf8(std::string_view bytes, std::size_t& pos);

// Byte length of the ill-formed sequence at bytes[pos], where decode_utf8
// fails: a lead byte with the continuation bytes that could still have
// completed it, or the single byte. Lossy decoding replaces it with one
// U+FFFD.
std::size_t ill_formed_length(std::string_view bytes, std::size_t pos);

// The bytes with every maximal ill-formed UTF-8 subsequence replaced by
// U+FFFD, as the Unicode standard recommends for lossy decoding.
std::string to_valid_utf8(std::string_view bytes);

// At most this many bytes of a value read from a workbook (a part name, an
// id, an element name) go into a text for people: a hostile workbook can
// make such a value megabytes long, and every copy of its error text, in
// the report and on the page, would be as long.
inline constexpr std::size_t kExcerptBytes = 200;
// Ends an excerpt that was cut, so that a reader sees the value goes on.
inline constexpr std::string_view kExcerptMark = "\xE2\x80\xA6";  // U+2026 HORIZONTAL ELLIPSIS

// The value as a text may echo it: whole when it has at most kExcerptBytes
// bytes; otherwise its longest start of at most kExcerptBytes bytes that
// does not end inside a UTF-8 sequence, then kExcerptMark. Bytes that are
// not UTF-8 are kept as they are; the cut steps back over at most three
// continuation bytes, the most one character has.
std::string excerpt(std::string_view value);

// The Unicode White_Space property (25 code points).
bool is_white_space(char32_t code_point);
// A letter (general category L*) or a decimal digit (Nd).
bool is_letter_or_digit(char32_t code_point);

// Byte length of the White_Space character that starts at bytes[pos], or of
// the one that ends just before pos; 0 when no such character stands there.
std::size_t white_space_length(std::string_view bytes, std::size_t pos);
std::size_t white_space_length_before(std::string_view bytes, std::size_t pos);
// Offset of the first byte at or after pos that does not start a White_Space character.
std::size_t skip_white_space(std::string_view bytes, std::size_t pos);
// The text without White_Space characters at either end.
std::string_view trim_white_space(std::string_view text);

constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
// Lower-cases A-Z only; every other byte is kept.
std::string ascii_lowercase(std::string_view text);
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);
bool starts_with_ignore_ascii_case(std::string_view text, std::string_view prefix);
bool ends_with_ignore_ascii_case(std::string_view text, std::string_view suffix);

// An optional single "+", then one or more ASCII digits, at most `largest`
// (4,294,967,295 unless given).
// Inline: the worksheet passes read every cell's reference and style and
// every row's number through it, and the call cost as much as the digits.
inline std::optional<std::uint32_t> parse_unsigned_decimal(std::string_view text,
                                                           std::uint32_t largest = 0xFFFF'FFFFu) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > largest) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace korvane::text

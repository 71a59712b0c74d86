// The names of XML 1.0: what may name an element or an attribute.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvane::xml {

namespace detail {

enum class NameByte : std::uint8_t { Never, Start, Inner, NonAscii };

// What an ASCII byte may be in a name: letters, '_' and ':' start one,
// digits, '-' and '.' only follow; every other ASCII byte (white space,
// quotes, '<', '=', '>', '/', '&'...) never stands in one.
constexpr auto kNameBytes = [] {
  std::array<NameByte, 256> table{};
  for (std::size_t c = 'a'; c <= 'z'; ++c) table[c] = NameByte::Start;
  for (std::size_t c = 'A'; c <= 'Z'; ++c) table[c] = NameByte::Start;
  table['_'] = table[':'] = NameByte::Start;
  for (std::size_t c = '0'; c <= '9'; ++c) table[c] = NameByte::Inner;
  table['-'] = table['.'] = NameByte::Inner;
  for (std::size_t c = 0x80; c <= 0xFF; ++c) table[c] = NameByte::NonAscii;
  return table;
}();

// The rest of a name from its first byte outside ASCII on.
bool non_ascii_name(std::string_view text, std::size_t at);

}  // namespace detail

// Whether the text is a Name of XML 1.0 (fifth edition), in UTF-8: a
// character that may start a name, then characters that may stand in one.
// Outside ASCII the format allows whole blocks of code points rather than
// letters one by one: every letter of every script may start a name, and
// so may the punctuation and symbols that share a block with letters
// (U+3001, the ideographic comma; U+2122, the trade mark sign). What lies
// between those blocks never stands in one (U+00D7, U+2000-U+206F but for
// joiners and ties, arrows and mathematical signs, U+3000...), nor does a
// byte sequence that is not UTF-8. The empty text is no name.
inline bool is_name(std::string_view text) {
  if (text.empty()) return false;
  // Names are mostly a few ASCII letters: looked up byte by byte.
  for (std::size_t i = 0; i < text.size(); ++i) {
    switch (detail::kNameBytes[static_cast<unsigned char>(text[i])]) {
      case detail::NameByte::Start: break;
      case detail::NameByte::Inner:
        if (i == 0) return false;
        break;
      case detail::NameByte::Never: return false;
      case detail::NameByte::NonAscii: return detail::non_ascii_name(text, i);
    }
  }
  return true;
}

}  // namespace korvane::xml

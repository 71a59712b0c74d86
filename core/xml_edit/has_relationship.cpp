/*
 * Tests textually whether "Relationship" appears as an element name: each match is checked against
 * the code point decoded just before it and the one just after it, and the search resumes past any
 * match that fails.
 */
#include "xml_edit/has_relationship.h"

#include "support/text.h"

namespace korvane::xml_edit {

namespace {

// The code point that ends just before `pos`, if any.
std::optional<char32_t> code_point_before(std::string_view text, std::size_t pos) {
  if (pos == 0) return std::nullopt;
  std::size_t start = pos - 1;
  while (start > 0 && pos - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  std::size_t cursor = start;
  const auto code_point = text::decode_utf8(text, cursor);
  // If decoding from `start` does not end exactly at `pos`, the bytes before `pos` form no whole
  // code point, so there is nothing before.
  return cursor == pos ? code_point : std::nullopt;
}

}  // namespace

bool has_relationship(std::string_view text) {
  constexpr std::string_view word = "Relationship";
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = text.find(word, from);
    if (at == std::string_view::npos) return false;
    const auto before = code_point_before(text, at);
    std::size_t after_pos = at + word.size();
    const auto after = text::decode_utf8(text, after_pos);
    const bool opens = before && (*before == '<' || *before == ':');
    // A match inside "<Relationships" fails here because "s" follows the name; the search then
    // moves on past it.
    const bool ends_name = after && (*after == '>' || *after == '/' || text::is_white_space(*after));
    if (opens && ends_name) return true;
    from = at + word.size();
  }
}

}  // namespace korvane::xml_edit

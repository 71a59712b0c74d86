#include "support/visible_text.h"

#include <ostream>

#include "support/text.h"

namespace korvane::text {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr char kHexDigits[] = "0123456789abcdef";

// Characters past C1 that a reader acts on as a terminal acts on C0: the
// line and paragraph separators, which a reader that splits on Unicode line
// ends takes as the end of a line, and the bidi controls, which make a
// terminal lay out the rest of the line in another order.
bool is_layout_control(char32_t code_point) {
  return code_point == 0x061C || code_point == 0x200E || code_point == 0x200F ||
         (code_point >= 0x2028 && code_point <= 0x202E) || (code_point >= 0x2066 && code_point <= 0x2069);
}

// The escape of a control character, or nothing for every other one.
// `escape` has room for the longest, \uHHHH.
std::string_view escape_of(char32_t code_point, char (&escape)[6]) {
  switch (code_point) {
    case '\\': return "\\\\";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\r': return "\\r";
    default: break;
  }
  const bool c0 = code_point < 0x20 || code_point == 0x7F;
  const bool c1 = code_point >= 0x80 && code_point <= 0x9F;
  if (!c0 && !c1 && !is_layout_control(code_point)) return {};
  // A character past ASCII is two bytes or more in UTF-8: \xHH would read
  // as one byte.
  const int digits = c0 ? 2 : 4;
  escape[0] = '\\';
  escape[1] = c0 ? 'x' : 'u';
  for (int digit = 0; digit < digits; ++digit) {
    escape[2 + digit] = kHexDigits[(code_point >> (4 * (digits - 1 - digit))) & 0xF];
  }
  return {escape, static_cast<std::size_t>(2 + digits)};
}

// Hands `emit` the pieces of the visible text in order: runs of characters
// kept as they are, escapes and replacement marks.
template <typename Emit>
void for_each_visible_piece(std::string_view text, Emit&& emit) {
  std::size_t kept_from = 0;
  std::size_t pos = 0;
  const auto emit_in_place_of = [&](std::size_t start, std::string_view piece) {
    if (start > kept_from) emit(text.substr(kept_from, start - kept_from));
    emit(piece);
    kept_from = pos;
  };
  while (pos < text.size()) {
    const std::size_t start = pos;
    const auto code_point = decode_utf8(text, pos);
    if (!code_point) {
      pos = start + ill_formed_length(text, start);
      emit_in_place_of(start, kReplacement);
      continue;
    }
    char escape[6];
    if (const std::string_view escaped = escape_of(*code_point, escape); !escaped.empty()) {
      emit_in_place_of(start, escaped);
    }
  }
  if (kept_from < text.size()) emit(text.substr(kept_from));
}

}  // namespace

std::string visible_text(std::string_view text) {
  std::string visible;
  visible.reserve(text.size());
  for_each_visible_piece(text, [&](std::string_view piece) { visible += piece; });
  return visible;
}

void write_visible_text(std::ostream& out, std::string_view text) {
  for_each_visible_piece(text, [&](std::string_view piece) {
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  });
}

}  // namespace korvane::text

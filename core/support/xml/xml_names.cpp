#include "support/xml/xml_names.h"

#include <optional>
#include <utility>

namespace korvane::xml::detail {
namespace {

struct Range {
  char32_t first, last;
};

// The code points above ASCII that may start a name.
constexpr Range kStartRanges[] = {
    {0xC0, 0xD6},     {0xD8, 0xF6},     {0xF8, 0x2FF},    {0x370, 0x37D},   {0x37F, 0x1FFF},  {0x200C, 0x200D},
    {0x2070, 0x218F}, {0x2C00, 0x2FEF}, {0x3001, 0xD7FF}, {0xF900, 0xFDCF}, {0xFDF0, 0xFFFD}, {0x10000, 0xEFFFF},
};
// Those that may only follow: a middle dot, combining marks, ties.
constexpr Range kInnerRanges[] = {{0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040}};

template <std::size_t N>
bool within(const Range (&ranges)[N], char32_t c) {
  for (const Range& range : ranges) {
    if (c >= range.first && c <= range.last) return true;
  }
  return false;
}

// The code point at `at` and its length; nothing where the bytes are not
// the shortest UTF-8 of a code point outside the surrogates.
std::optional<std::pair<char32_t, std::size_t>> decode(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  char32_t c = 0;
  if (lead < 0x80) return std::pair{char32_t{lead}, std::size_t{1}};
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (text.size() - at < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  const char32_t shortest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (c < shortest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return std::pair{c, length};
}

}  // namespace

bool non_ascii_name(std::string_view text, std::size_t at) {
  while (at < text.size()) {
    const auto decoded = decode(text, at);
    if (!decoded) return false;
    const auto [c, length] = *decoded;
    const bool start = c < 0x80 ? kNameBytes[c] == NameByte::Start : within(kStartRanges, c);
    const bool inner = c < 0x80 ? kNameBytes[c] == NameByte::Inner : within(kInnerRanges, c);
    if (!start && !(inner && at > 0)) return false;
    at += length;
  }
  return true;
}

}  // namespace korvane::xml::detail

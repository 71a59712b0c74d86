/*
 * Implements the text rules on a strict UTF-8 decoder, which the validity check, the lossy repair
 * and the White_Space measures all build on. Excerpts are cut on character boundaries, and case
 * comparisons fold ASCII only. Forward measures decode one character at a time. The backward
 * measure steps over continuation bytes to a lead byte, then decodes forward and accepts only a
 * character that ends exactly at the given offset.
 */
#include "support/text.h"

#include <unicode/uchar.h>

namespace korvane::text {

// Builds the code point six bits per continuation byte: E2 82 AC gives 0x2, then 0x82, then
// 0x20AC.
std::optional<char32_t> decode_utf8(std::string_view bytes, std::size_t& pos) {
  const std::size_t size = bytes.size();
  if (pos >= size) return std::nullopt;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  int length;
  char32_t code_point;
  char32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code_point = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code_point = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code_point = lead & 0x07, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  // pos is below size here, so the subtraction cannot wrap, and a truncated sequence fails without
  // reading past the end.
  if (size - pos < std::size_t(length)) return std::nullopt;
  for (int i = 1; i < length; ++i) {
    const unsigned char next = byte(pos + static_cast<std::size_t>(i));
    if ((next & 0xC0) != 0x80) return std::nullopt;
    code_point = (code_point << 6) | (next & 0x3F);
  }
  // The minimum for each length rejects overlongs: C0 AF decodes to 0x2F, below 0x80.
  if (code_point < minimum || code_point > 0x10FFFF) return std::nullopt;
  if (code_point >= 0xD800 && code_point <= 0xDFFF) return std::nullopt;
  pos += static_cast<std::size_t>(length);
  return code_point;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // Fast path for ASCII runs, which is almost every byte of a workbook.
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    if (!decode_utf8(bytes, pos)) return false;
  }
  return true;
}

// Requires pos < bytes.size(). After E0, ED, F0 and F4 the first continuation byte has a narrower
// range, so an overlong, surrogate or above-range start stops at once: ED A0 80 counts 1 here and
// yields three replacements. Leads with no valid completion (C0, C1, F5-FF, stray continuation
// bytes) count 1.
std::size_t ill_formed_length(std::string_view bytes, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(bytes[pos]);
  int needed = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  std::size_t length = 1;
  for (int i = 0; i < needed && pos + length < bytes.size(); ++i) {
    const auto next = static_cast<unsigned char>(bytes[pos + length]);
    if (next < low || next > high) break;
    ++length;
    low = 0x80;
    high = 0xBF;
  }
  return length;
}

std::string to_valid_utf8(std::string_view bytes) {
  std::string valid;
  // Only a guess at the size: each replacement is three bytes, so the result may outgrow it.
  valid.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t start = pos;
    if (decode_utf8(bytes, pos)) {
      valid.append(bytes, start, pos - start);
    } else {
      valid.append("\xEF\xBF\xBD");
      // ill_formed_length is at least 1, so the loop always advances.
      pos = start + ill_formed_length(bytes, start);
    }
  }
  return valid;
}

std::string excerpt(std::string_view value) {
  if (value.size() <= kExcerptBytes) return std::string(value);
  const auto continues = [&](std::size_t pos) { return (static_cast<unsigned char>(value[pos]) & 0xC0) == 0x80; };
  std::size_t cut = kExcerptBytes;
  while (kExcerptBytes - cut < 3 && continues(cut)) --cut;
  std::string shown(value.substr(0, cut));
  shown += kExcerptMark;
  return shown;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_letter_or_digit(char32_t code_point) { return u_isalnum(static_cast<UChar32>(code_point)) != 0; }

std::size_t white_space_length(std::string_view bytes, std::size_t pos) {
  std::size_t next = pos;
  const auto code_point = decode_utf8(bytes, next);
  return code_point && is_white_space(*code_point) ? next - pos : 0;
}

std::size_t white_space_length_before(std::string_view bytes, std::size_t pos) {
  if (pos == 0 || pos > bytes.size()) return 0;
  // Step back to the first byte of the previous UTF-8 sequence (at most 4 bytes).
  std::size_t start = pos - 1;
  while (start > 0 && pos - start < 4 && (static_cast<unsigned char>(bytes[start]) & 0xC0) == 0x80) --start;
  // Accepts the character only when it ends exactly at pos, so a stray continuation byte, or a
  // sequence that runs past pos, yields 0.
  return white_space_length(bytes, start) == pos - start ? pos - start : 0;
}

std::size_t skip_white_space(std::string_view bytes, std::size_t pos) {
  while (std::size_t length = white_space_length(bytes, pos)) pos += length;
  return pos;
}

std::string_view trim_white_space(std::string_view text) {
  text.remove_prefix(skip_white_space(text, 0));
  while (std::size_t length = white_space_length_before(text, text.size())) text.remove_suffix(length);
  return text;
}

std::string ascii_lowercase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = ascii_lower(c);
  return result;
}

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

bool starts_with_ignore_ascii_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equals_ignore_ascii_case(text.substr(0, prefix.size()), prefix);
}

bool ends_with_ignore_ascii_case(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         equals_ignore_ascii_case(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace korvane::text

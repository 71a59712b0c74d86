#include "support/display_path.h"

#include <string_view>

#include "support/text.h"

namespace korvane {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// How many bytes at `pos` begin a well-formed sequence without completing
// it (at least one): they are replaced together, as Unicode recommends, so
// a cut-off character shows as one U+FFFD and not one per byte.
std::size_t invalid_sequence_length(std::string_view bytes, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(pos);
  std::size_t length;
  unsigned char second_low = 0x80, second_high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_low = 0xA0;   // no overlong forms
    if (lead == 0xED) second_high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_low = 0x90;   // no overlong forms
    if (lead == 0xF4) second_high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 1;
  }
  std::size_t taken = 1;
  while (taken < length && pos + taken < bytes.size()) {
    const unsigned char next = byte(pos + taken);
    const bool fits = taken == 1 ? (next >= second_low && next <= second_high) : (next >= 0x80 && next <= 0xBF);
    if (!fits) break;
    ++taken;
  }
  return taken;
}

}  // namespace

std::string display_path(const std::filesystem::path& path) {
  const std::string& bytes = path.native();
  std::string shown;
  shown.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t start = pos;
    if (text::decode_utf8(bytes, pos)) {
      shown.append(bytes, start, pos - start);
    } else {
      shown.append(kReplacement);
      pos = start + invalid_sequence_length(bytes, start);
    }
  }
  return shown;
}

}  // namespace korvane

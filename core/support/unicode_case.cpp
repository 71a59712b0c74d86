#include "support/unicode_case.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace korvane::text {

std::string unicode_lowercase(std::string_view utf8) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), int32_t(utf8.size())));
  text.toLower(icu::Locale::getRoot());
  std::string lowered;
  text.toUTF8String(lowered);
  return lowered;
}

}  // namespace korvane::text

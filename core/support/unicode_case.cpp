#include "support/unicode_case.h"

#include <unicode/ustring.h>

#include <climits>
#include <new>
#include <stdexcept>

namespace korvane::text {
namespace {

constexpr UChar32 kReplacementCharacter = 0xFFFD;
// The root locale: the mapping of no language in particular.
constexpr const char* kRootLocale = "";

int32_t length_for_icu(std::size_t length) {
  if (length > INT32_MAX) throw std::length_error("text too long to change its case");
  return static_cast<int32_t>(length);
}

// Fails as operator new does when ICU refuses for want of memory; any other
// refusal means a length past ICU's reach.
void check(UErrorCode status) {
  if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
  if (U_FAILURE(status)) throw std::length_error(u_errorName(status));
}

// Runs `convert(output, capacity, status)` into `output`, first with the
// capacity it already has, then once more with the length that ICU asked
// for when that was too little, and trims it to what was written.
template <typename Text, typename Convert>
void convert_into(Text& output, Convert convert) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = convert(output.data(), length_for_icu(output.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    output.resize(static_cast<std::size_t>(length));
    status = U_ZERO_ERROR;
    length = convert(output.data(), length, &status);
  }
  check(status);
  output.resize(static_cast<std::size_t>(length));
}

std::u16string utf16_of(std::string_view utf8) {
  const int32_t utf8_length = length_for_icu(utf8.size());
  std::u16string utf16(utf8.size(), u'\0');
  convert_into(utf16, [&](UChar* out, int32_t capacity, UErrorCode* status) {
    int32_t length = 0;
    u_strFromUTF8WithSub(out, capacity, &length, utf8.data(), utf8_length, kReplacementCharacter, nullptr, status);
    return length;
  });
  return utf16;
}

std::u16string lower_case_of(const std::u16string& utf16) {
  std::u16string lowered(utf16.size(), u'\0');
  convert_into(lowered, [&](UChar* out, int32_t capacity, UErrorCode* status) {
    return u_strToLower(out, capacity, utf16.data(), length_for_icu(utf16.size()), kRootLocale, status);
  });
  return lowered;
}

std::string utf8_of(const std::u16string& utf16, std::size_t expected_length) {
  std::string utf8(expected_length, '\0');
  convert_into(utf8, [&](char* out, int32_t capacity, UErrorCode* status) {
    int32_t length = 0;
    u_strToUTF8(out, capacity, &length, utf16.data(), length_for_icu(utf16.size()), status);
    return length;
  });
  return utf8;
}

}  // namespace

// The C functions of ICU allocate nothing when their output does not
// overlap their input: every buffer here comes from operator new, charged
// and refused as any other. Most text keeps its length when lower-cased, so
// each buffer starts at the input's length, and the UTF-16 input is freed
// before the result is made.
std::string unicode_lowercase(std::string_view utf8) {
  const std::u16string lowered = lower_case_of(utf16_of(utf8));
  return utf8_of(lowered, utf8.size());
}

}  // namespace korvane::text

#include "support/typed_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>

#include "support/typed_value_readings.h"
#include "support/xml/xml_attribute_values.h"

namespace korvane::typed {
namespace {

// The one value all readings agree on, else nothing; `tried` is false when
// some reading was not tried, so that agreement cannot be told.
struct Agreement {
  bool tried = true;
  std::optional<std::int64_t> value;
};

Agreement agreement(const ObservedReading& reading) {
  const std::int64_t readings[] = {reading.libreoffice, reading.gnumeric, reading.schema};
  Agreement result;
  for (const std::int64_t each : readings) {
    if (each == kNotTried) result.tried = false;
  }
  bool alike = true;
  std::optional<std::int64_t> seen;
  for (const std::int64_t each : readings) {
    if (each == kNotTried) continue;
    if (seen && *seen != each) alike = false;
    seen = each;
  }
  if (alike && result.tried && *seen != kNoValue) result.value = seen;
  // Readings that disagree tell even where one was not tried.
  if (!alike) result.tried = true;
  return result;
}

// The value as the passes get it: normalized as attribute values are.
std::string normalized(std::string_view written) {
  std::string scratch;
  return std::string(xml::normalized_value(written, scratch));
}

TEST(TypedValues, AFlagIsSureExactlyWhereEveryReaderReadsItAlike) {
  for (const ObservedReading& reading : kFlagReadings) {
    const Agreement agreed = agreement(reading);
    const Flag expected = !agreed.value ? Flag::Unsure : *agreed.value == 1 ? Flag::True : Flag::False;
    EXPECT_EQ(read_flag(normalized(reading.written)), expected) << "'" << reading.written << "'";
  }
}

TEST(TypedValues, ANumberIsSureExactlyWhereEveryReaderReadsItAlike) {
  for (const auto table : {std::span<const ObservedReading>(kNumberReadings),
                           std::span<const ObservedReading>(kLargeNumberReadings)}) {
    for (const ObservedReading& reading : table) {
      const Agreement agreed = agreement(reading);
      if (!agreed.tried) continue;
      const std::optional<std::uint32_t> expected =
          agreed.value ? std::optional(static_cast<std::uint32_t>(*agreed.value)) : std::nullopt;
      EXPECT_EQ(read_number(normalized(reading.written)), expected) << "'" << reading.written << "'";
    }
  }
}

// The table spells the value 1; the same rules hold for every value up to
// the largest sure one.
TEST(TypedValues, NumbersReadWhateverTheirValue) {
  EXPECT_EQ(read_number("0"), 0u);
  EXPECT_EQ(read_number(" +000"), 0u);
  EXPECT_EQ(read_number("65535"), 65535u);
  EXPECT_EQ(read_number(" 2147483647"), kLargestSureNumber);
  EXPECT_EQ(read_number("2147483648"), std::nullopt);
  EXPECT_EQ(read_number("99999999999999999999"), std::nullopt);
  EXPECT_EQ(read_number("12 "), std::nullopt);
  EXPECT_EQ(read_number("+"), std::nullopt);
  EXPECT_EQ(read_number(" "), std::nullopt);
}

}  // namespace
}  // namespace korvane::typed

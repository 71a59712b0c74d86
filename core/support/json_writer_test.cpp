/*
 * Checks the exact text of the writer's comma placement, string escapes and number forms.
 */
#include "support/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace korvane {
namespace {

TEST(JsonWriterTest, NestedContainersAreCompactWithCommasOnlyBetweenValues) {
  JsonWriter json;
  json.begin_object();
  json.key("a").begin_array().end_array();
  json.key("b").begin_array().number(std::uint64_t{1}).begin_object().end_object().null().end_array();
  json.key("c").begin_object().key("d").boolean(true).key("e").boolean(false).end_object();
  json.end_object();
  EXPECT_EQ(json.text(), R"({"a":[],"b":[1,{},null],"c":{"d":true,"e":false}})");
}

TEST(JsonWriterTest, StringsEscapeQuotesBackslashesAndControlCharacters) {
  JsonWriter json;
  // The length 17 keeps the embedded NUL and the two bytes of é, which a C-string constructor
  // would cut at the NUL.
  json.string(std::string("q\"b\\s/\b\f\n\r\t\x01\x1f\x7f\0é", 17));
  // 0x7f is not below 0x20, so it passes as a raw byte, not an escape.
  EXPECT_EQ(json.text(), "\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\\u0000é\"");
}

TEST(JsonWriterTest, NumbersReadBackAsTheSameValue) {
  struct Case {
    double value;
    const char* text;
  };
  for (const Case& c : {Case{0.0, "0"}, Case{0.15000000000000002, "0.15000000000000002"}, Case{0.85, "0.85"},
                        Case{1.0, "1"}, Case{1e-7, "1e-07"}, Case{12.345678901234567, "12.345678901234567"},
                        Case{-0.05, "-0.05"}}) {
    JsonWriter json;
    json.number(c.value);
    EXPECT_EQ(json.text(), c.text);
    // Parsing the text back proves the shortest form loses nothing, such as 0.15000000000000002
    // against 0.15.
    EXPECT_EQ(std::strtod(json.text().c_str(), nullptr), c.value) << c.text;
  }
  JsonWriter json;
  json.begin_array()
      .number(std::numeric_limits<double>::quiet_NaN())
      .number(std::numeric_limits<double>::infinity())
      .number(std::numeric_limits<std::uint64_t>::max())
      .end_array();
  // The uint64 maximum stays exact in the integer overload, where a double would round it.
  EXPECT_EQ(json.text(), "[null,null,18446744073709551615]");
}

}  // namespace
}  // namespace korvane

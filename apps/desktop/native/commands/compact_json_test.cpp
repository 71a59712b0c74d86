/*
 * Checks the text compact_json produces: layout and member order, string escaping and replacement
 * of bad UTF-8, and number forms. Each double's text is read back through strtod and must equal
 * the original value.
 */
#include "commands/compact_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace korvane::desktop {
namespace {

using Json = nlohmann::ordered_json;

TEST(CompactJsonTest, NestedContainersAreCompactWithMembersInInsertionOrder) {
  Json json;
  json["b"] = Json::array();
  json["a"] = Json::array({1, Json::object(), nullptr});
  json["c"]["e"] = true;
  json["c"]["d"] = false;
  EXPECT_EQ(compact_json(json), R"({"b":[],"a":[1,{},null],"c":{"e":true,"d":false}})");
}

TEST(CompactJsonTest, StringsEscapeQuotesBackslashesAndControlCharacters) {
  // The explicit length 17 keeps the embedded NUL. NUL and the control characters become escapes,
  // while "/" and 0x7f pass through unchanged.
  EXPECT_EQ(compact_json(std::string("q\"b\\s/\b\f\n\r\t\x01\x1f\x7f\0é", 17)),
            "\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\\u0000é\"");
  EXPECT_EQ(compact_json(Json{{std::string("k\"\n"), "v"}}), R"({"k\"\n":"v"})");
  // The stray 0xff and the lone lead byte 0xc3 each become one U+FFFD.
  EXPECT_EQ(compact_json("a\xff\xc3.xlsx"), "\"a\xEF\xBF\xBD\xEF\xBF\xBD.xlsx\"") << "bad bytes become U+FFFD";
}

TEST(CompactJsonTest, NumbersReadBackAsTheSameValue) {
  struct Case {
    double value;
    const char* text;
  };
  for (const Case& c : {Case{0.0, "0"}, Case{0.15000000000000002, "0.15000000000000002"}, Case{0.85, "0.85"},
                        Case{1.0, "1"}, Case{1e-7, "1e-07"}, Case{12.345678901234567, "12.345678901234567"},
                        Case{-0.05, "-0.05"}, Case{1e-4, "1e-04"}, Case{1e16, "1e+16"}}) {
    const std::string text = compact_json(c.value);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), c.value) << c.text;
  }
  const Json numbers = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(), std::numeric_limits<std::uint64_t>::max()};
  // NaN and both infinities become null; the largest unsigned 64-bit value is written exactly.
  EXPECT_EQ(compact_json(numbers), "[null,null,null,18446744073709551615]");
}

}  // namespace
}  // namespace korvane::desktop

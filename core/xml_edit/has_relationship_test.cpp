#include "xml_edit/has_relationship.h"

#include <gtest/gtest.h>

namespace korvane::xml_edit {
namespace {

TEST(HasRelationshipTest, Cases) {
  const std::pair<const char*, bool> cases[] = {
      {"", false},
      {"<Relationships xmlns=\"x\"></Relationships>", false},
      {"<Relationships><Relationship Id=\"r1\"/></Relationships>", true},
      {"<Relationships><Relationship\tId=\"r1\"/></Relationships>", true},
      {"<Relationships><Relationship/></Relationships>", true},
      {"<Relationships><Relationship></Relationship></Relationships>", true},
      {"<r:Relationships><r:Relationship Id=\"a\"/></r:Relationships>", true},
      {"<Relationship", false},                 // ends right after the name
      {"Relationship ", false},                 // starts the text
      {"</Relationship>", false},               // an end tag
      {"<Relationship\xC2\xA0", true},          // no-break space is white space
      {"<Relationship\xE2\x80\x8B", false},     // zero-width space is not
      {"<!-- <Relationship/> -->", true},       // textual test
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(has_relationship(text), expected) << text;
}

}  // namespace
}  // namespace korvane::xml_edit

/*
 * Checks that the words apply left to right, and that any word not matched exactly fails with that
 * word quoted in the message.
 */
#include "transforms/reduction_words.h"

#include <gtest/gtest.h>

namespace korvane::transforms {
namespace {

TEST(ReductionWordsTest, AppliedInOrder) {
  TransformSet shapes;
  shapes.insert(TransformId::Shapes);
  // The none clears calc-chain, so only shapes remains.
  EXPECT_EQ(*parse_reduction_words({"calc-chain", "none", "shapes"}), shapes);

  TransformSet lossless_and_model = TransformSet::lossless();
  lossless_and_model.insert(TransformId::DataModel);
  EXPECT_EQ(*parse_reduction_words({"lossless", "data-model"}), lossless_and_model);
  EXPECT_EQ(*parse_reduction_words({"shapes", "all"}), TransformSet::all());
  EXPECT_TRUE(parse_reduction_words({})->empty());
}

TEST(ReductionWordsTest, UnknownWordFails) {
  // Case, an empty word, an underscore and a leading space each fail, and the trailing none is
  // never reached.
  for (const char* word : {"All", "", "calc_chain", " none"}) {
    const auto result = parse_reduction_words({"lossless", word, "none"});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().display(), std::string("Unknown reduction: ") + word);
  }
}

}  // namespace
}  // namespace korvane::transforms

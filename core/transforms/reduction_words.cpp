/*
 * Turns a run's reduction words into a set by applying each word in turn: a later set word
 * replaces everything before it, and a later key adds to the set.
 */
#include "transforms/reduction_words.h"

#include "support/text.h"

namespace korvane::transforms {

Result<TransformSet> parse_reduction_words(const std::vector<std::string>& words) {
  TransformSet set;
  for (const std::string& word : words) {
    if (word == "all") {
      set = TransformSet::all();
    } else if (word == "lossless") {
      set = TransformSet::lossless();
    } else if (word == "none") {
      set = TransformSet();
    } else if (const auto id = TransformId::parse(word)) {
      set.insert(*id);
    } else {
      // The first unknown word fails the whole call, whatever words follow it.
      return Error::message("Unknown reduction: " + text::excerpt(word));
    }
  }
  return set;
}

}  // namespace korvane::transforms

// A small tag tokenizer for the reductions that cut elements out of a part
// at byte level: every tag with its offsets, nothing parsed or rebuilt.
// Comments, processing instructions, declarations and CDATA sections are
// skipped and yield no tag.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "result.h"

namespace korvane::transforms::xml_tags {

struct Tag {
  std::string_view name;  // as written, prefix included
  std::size_t start = 0;  // offset of the '<'
  std::size_t end = 0;    // offset just past the '>'
  bool closing = false;   // an end tag
  bool empty = false;     // an empty-element tag

  // The part of the name after its last ':'.
  std::string_view local_name() const;
  // The tag's text, from '<' through '>'.
  std::string_view text_in(std::string_view part) const { return part.substr(start, end - start); }
};

// The index of the end tag that closes the start tag tags[start], looking
// only at tags before `limit`: tags of the same name (prefix included), not
// empty elements, nest. Nothing when none closes it.
std::optional<std::size_t> closing_index(std::span<const Tag> tags, std::size_t start, std::size_t limit);

// Every tag of the text in order. Fails with "unterminated XML comment",
// "unterminated XML prologue" or "unterminated XML tag".
Result<std::vector<Tag>> tags(std::string_view text);

}  // namespace korvane::transforms::xml_tags

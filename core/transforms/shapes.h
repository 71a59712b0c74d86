// The shapes reduction: cuts from the drawing parts the anchors of shapes
// that show nothing (one plain shape without fill, outline, effect, text,
// picture, hyperlink or macro). Left alone in workbooks with macros.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "xml_edit/xml_tags.h"

namespace korvane::transforms::shapes {

using xml_edit::Tag;
using xml_edit::tags;

// One anchor of a drawing, from its start tag's '<' to just past its end tag.
struct Anchor {
  std::size_t start = 0;
  std::size_t end = 0;
  bool removable = false;
};

// The tags that make up the element starting at tags[n]: up to its end tag,
// or to the last tag when it has none.
std::span<const Tag> element_tags(std::span<const Tag> tags, std::size_t n);

// The raw value of an attribute in a tag's text, or nothing.
std::optional<std::string_view> attribute(std::string_view tag, std::string_view name);

// Whether an anchor (its tags, within the drawing text) shows nothing.
bool is_removable(std::string_view drawing, std::span<const Tag> anchor);

}  // namespace korvane::transforms::shapes

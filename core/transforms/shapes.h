// The shapes reduction: cuts from the drawing parts the anchors of shapes
// that show nothing (one plain shape without fill, outline, effect, text,
// picture, hyperlink or macro). Left alone in workbooks with macros.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "vocabulary/memory_budget.h"
#include "xml_edit/xml_tags.h"

namespace korvane::transforms::shapes {

using xml_edit::Tag;
using xml_edit::tags;

// The tags that make up the element starting at tags[n]: up to its end tag,
// or to the last tag when it has none.
std::span<const Tag> element_tags(std::span<const Tag> tags, std::size_t n);

// The raw value of an attribute in a tag's text, or nothing.
std::optional<std::string_view> attribute(std::string_view tag, std::string_view name);

// Judges one anchor from its tags, given one by one in text order from its
// start tag to its end tag, without listing them: it shows nothing when it
// holds exactly one plain shape and nothing that is seen (no fill, outline,
// effect, text, picture, hyperlink or macro).
class AnchorJudge {
 public:
  // `drawing` is the text the tags lie in. What the judge holds for the
  // outlines open at once is reserved in `held` under the label `what`.
  AnchorJudge(std::string_view drawing, HeldBytes& held, std::string what)
      : drawing_(drawing), held_(held), what_(std::move(what)) {}

  // Takes the next tag; fails only when the budget refuses.
  Status see(const Tag& tag);
  // Whether the anchor seen so far shows nothing.
  bool removable() const;

 private:
  std::string_view drawing_;
  HeldBytes& held_;
  std::string what_;
  bool stays_ = false;
  std::size_t shapes_ = 0;
  std::size_t no_fills_ = 0;
  std::optional<Tag> text_run_;  // a text run's start tag, judged by the tag after it
  // For each open outline, by its name as written: the noFills seen before it.
  std::map<std::string_view, CountedList<std::size_t>> outlines_;
};

// Whether an anchor (its tags, within the drawing text) shows nothing.
bool is_removable(std::string_view drawing, std::span<const Tag> anchor);

}  // namespace korvane::transforms::shapes

// Small edits of XML parts held in memory, by plain text search: every byte
// an edit does not touch stays as it was (declarations, prefixes, attribute
// order, quoting, whitespace and line ends survive).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vocabulary/result.h"

namespace korvane {

// A half-open byte range of a text.
struct Span {
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const Span&, const Span&) = default;
};

namespace xml_edit {

// The value of attribute `name` in one start tag, exactly as written between
// its quotes; absent when missing or unquoted. Quoted values are skipped
// while the name is looked for.
std::optional<std::string_view> raw_attribute(std::string_view tag, std::string_view name);

// Sets (replaces or appends) an attribute of the part's root element.
Result<std::string> set_root_attribute(std::string_view part, std::string_view name, std::string_view value);

// Removes an attribute of the root element; absent when the root lacks it.
Result<std::optional<std::string>> remove_root_attribute(std::string_view part, std::string_view name);

// Removes every Override of the content-types part whose PartName is the
// target (with or without a leading '/', ASCII case ignored); absent when
// none matched.
Result<std::optional<std::string>> remove_content_type_override(std::string_view part, std::string_view target);

// The text without the spans (ascending, non-overlapping); each cut also
// takes the ASCII blanks just before its span.
std::string cut(std::string_view text, const std::vector<Span>& spans);
// The length of what cut() returns, without making it.
std::size_t cut_length(std::string_view text, const std::vector<Span>& spans);

// cut() one span at a time, for spans found as a text is walked: each call
// hands the pieces kept so far to `keep`, which takes a std::string_view.
class Cutter {
 public:
  explicit Cutter(std::string_view text) : text_(text) {}

  // Cuts `span`, which lies after every span cut before.
  template <typename Keep>
  void cut(const Span& span, Keep keep) {
    keep(text_.substr(pos_, kept_before(span) - pos_));
    pos_ = span.end;
  }
  // What follows the last span.
  template <typename Keep>
  void finish(Keep keep) {
    if (pos_ < text_.size()) keep(text_.substr(pos_));
  }

 private:
  // Where the bytes kept before `span` end: its start, moved left over the
  // ASCII blanks before it, but never before the previous span's end.
  std::size_t kept_before(const Span& span) const;

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Resolves the five predefined entities and character references; the text
// unchanged when any of them cannot be resolved.
std::string decode(std::string_view text);

// One element found by `scan_elements`: the span from '<' through the end
// of the element, and its start tag.
struct ScannedElement {
  Span span;
  std::string_view start_tag;
};

// Calls `visit` for every element whose local name is `local_name`, in
// document order, with tags read by the shared tokenizer (xml_tags.h):
// comments, CDATA sections and processing instructions hold no elements, and
// an element nested in one of the same name is part of it, not visited.
Status scan_elements(std::string_view text, std::string_view local_name,
                     const std::function<void(const ScannedElement&)>& visit);

}  // namespace xml_edit
}  // namespace korvane

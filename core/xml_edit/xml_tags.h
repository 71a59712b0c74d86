// The tag tokenizer shared by every byte-level editor of XML parts: each tag
// with its offsets, nothing parsed or rebuilt. A tag ends at the first '>'
// outside its quoted attribute values; comments, CDATA sections, processing
// instructions, the XML declaration and document type declarations are
// skipped and yield no tag.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vocabulary/result.h"

namespace korvane::xml_edit {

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

// Markup that the text leaves open.
enum class Unterminated { Comment, CData, Prologue, Tag };

// "unterminated XML comment", "unterminated CDATA section", "unterminated
// XML prologue" or "unterminated XML tag", as an invalid-package error.
Error unterminated_error(Unterminated what);

// Reads the tags of a text one after another; the text must outlive it.
class TagReader {
 public:
  explicit TagReader(std::string_view text) : text_(text) {}

  // The next tag; nothing at the end of the text. After a failure every
  // later call fails the same way.
  Result<std::optional<Tag>, Unterminated> next();

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::optional<Unterminated> failure_;
};

// The offset of the first '>' after the '<' at `open` that lies outside a
// quoted run (a '"' or '\'' opens one, the same character closes it); npos
// when there is none.
std::size_t tag_end(std::string_view text, std::size_t open);

// The most tags that `tags` holds for one text (some 80 MB of them).
inline constexpr std::size_t kMaxTags = 2'000'000;

// Every tag of the text of `part` in order, or the unterminated_error; more
// than `max_tags` tags fail with Error::ResourceLimit "XML tags in {part}".
Result<std::vector<Tag>> tags(std::string_view text, std::string_view part, std::size_t max_tags = kMaxTags);

// Whether tags() would succeed on the text, without listing its tags.
Status check_tags(std::string_view text, std::string_view part, std::size_t max_tags = kMaxTags);

// The index of the end tag that closes the start tag tags[start], looking
// only at tags before `limit`: tags of the same name (prefix included), not
// empty elements, nest. Nothing when none closes it.
std::optional<std::size_t> closing_index(std::span<const Tag> tags, std::size_t start, std::size_t limit);

}  // namespace korvane::xml_edit

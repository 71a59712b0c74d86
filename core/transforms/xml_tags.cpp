/*
 * Splits XML text into tags by byte offset. tags() goes from each '<' to the next. It skips
 * comments up to their '-->' and '<?' or '<!' constructs up to the next '>'. It passes every other
 * span, ended by xml_edit::tag_end, to tag_of. closing_index pairs a start tag with its end tag by
 * nesting depth. Names are string_views into the text, which must outlive the tags.
 */
#include "transforms/xml_tags.h"

#include "support/text.h"
#include "xml_edit/xml_edit.h"

namespace korvane::transforms::xml_tags {

namespace {

constexpr std::size_t npos = std::string_view::npos;

Tag tag_of(std::string_view text, std::size_t open, std::size_t close) {
  const std::string_view inner = text.substr(open + 1, close - open - 1);
  Tag tag;
  tag.start = open;
  tag.end = close + 1;
  // inner is the text between '<' and '>'; '<br />' gives 'br /', which trims to end in '/', so
  // the tag is empty, while '</row>' is closing and never empty.
  tag.closing = !inner.empty() && inner.front() == '/';
  tag.empty = !tag.closing && text::trim_white_space(inner).ends_with('/');
  std::size_t name_start = 0;
  while (name_start < inner.size() && inner[name_start] == '/') ++name_start;
  std::size_t name_end = name_start;
  // The name runs from past any leading '/' to the first '/' or white space, so '</x:c>' gives
  // 'x:c' and '<a/>' gives 'a'.
  while (name_end < inner.size() && inner[name_end] != '/' && text::white_space_length(inner, name_end) == 0) {
    ++name_end;
  }
  tag.name = inner.substr(name_start, name_end - name_start);
  return tag;
}

}  // namespace

std::string_view Tag::local_name() const {
  const std::size_t colon = name.rfind(':');
  return colon == npos ? name : name.substr(colon + 1);
}

std::optional<std::size_t> closing_index(std::span<const Tag> tags, std::size_t start, std::size_t limit) {
  std::size_t depth = 1;
  // Depth starts at 1 for tags[start]; for <a><a></a></a> from 0, index 1 raises it to 2, index 2
  // lowers it to 1 and index 3 to 0, which is returned.
  for (std::size_t i = start + 1; i < limit && i < tags.size(); ++i) {
    if (tags[i].name != tags[start].name || tags[i].empty) continue;
    if (!tags[i].closing) {
      ++depth;
    } else if (--depth == 0) {
      return i;
    }
  }
  return std::nullopt;
}

Result<std::vector<Tag>> tags(std::string_view text) {
  std::vector<Tag> result;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t open = text.find('<', pos);
    if (open == npos) return result;
    const std::string_view rest = text.substr(open);
    if (rest.starts_with("<!--")) {
      const std::size_t close = text.find("-->", open);
      if (close == npos) return Error::invalid_package("unterminated XML comment");
      pos = close + 3;
    } else if (rest.starts_with("<?") || rest.starts_with("<!")) {
      const std::size_t close = text.find('>', open);
      if (close == npos) return Error::invalid_package("unterminated XML prologue");
      pos = close + 1;
    } else {
      const std::size_t close = xml_edit::tag_end(text, open);
      if (close == npos) return Error::invalid_package("unterminated XML tag");
      result.push_back(tag_of(text, open, close));
      pos = close + 1;
    }
  }
}

}  // namespace korvane::transforms::xml_tags

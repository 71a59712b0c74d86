/*
 * Splits an XML text into tags by scanning its bytes, without building a tree. TagReader walks the
 * text from pos_. At each '<', skipped_markup first checks for a comment, CDATA section,
 * processing instruction or declaration and jumps past it; otherwise tag_end finds the closing '>'
 * and tag_of reads the name and flags from the bytes in between. tags() and check_tags() each
 * drive one reader to the end: the first collects the tags, the second only counts them, and both
 * fail once max_tags is passed. closing_index then pairs a start tag with its end tag by nesting
 * depth.
 */
#include "xml_edit/xml_tags.h"

#include <string>

#include "support/text.h"
#include "support/xml/xml_pass.h"

namespace korvane::xml_edit {

namespace {

constexpr std::size_t npos = std::string_view::npos;

Tag tag_of(std::string_view text, std::size_t open, std::size_t close) {
  // The inner text leaves out '<' and '>': for "<a x='1'/>" with open 0 and close 9, it is "a
  // x='1'/".
  const std::string_view inner = text.substr(open + 1, close - open - 1);
  Tag tag;
  tag.start = open;
  tag.end = close + 1;
  tag.closing = !inner.empty() && inner.front() == '/';
  // White space is trimmed first, so "<e\t/>" counts as empty; an end tag is never marked empty.
  tag.empty = !tag.closing && text::trim_white_space(inner).ends_with('/');
  // Leading slashes are skipped, so "</x:R >" gets the name "x:R".
  std::size_t name_start = 0;
  while (name_start < inner.size() && inner[name_start] == '/') ++name_start;
  std::size_t name_end = name_start;
  // The name stops at the first '/' or white space, so "<e/>" gives "e" and "<>" gives an empty
  // name.
  while (name_end < inner.size() && inner[name_end] != '/' && text::white_space_length(inner, name_end) == 0) {
    ++name_end;
  }
  tag.name = inner.substr(name_start, name_end - name_start);
  return tag;
}

// The end of a document type declaration: its first '>' outside quoted
// literals and outside the internal subset in brackets, which may hold
// declarations of its own.
std::size_t declaration_end(std::string_view text, std::size_t open) {
  char quote = 0;
  std::size_t brackets = 0;
  // The scan starts past "<!" and keeps the same quote rule as tag_end, so a '>' inside a quoted
  // entity value does not end the declaration.
  for (std::size_t i = open + 2; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++brackets;
    } else if (c == ']' && brackets > 0) {
      --brackets;
    } else if (c == '>' && brackets == 0) {
      return i;
    }
  }
  return npos;
}

// Where the markup at `open` that is not a tag ends (just past it).
struct Skipped {
  std::size_t end;
  Unterminated what;
};

std::optional<Skipped> skipped_markup(std::string_view text, std::size_t open) {
  const std::string_view rest = text.substr(open);
  // The search begins after the opener so the opener's own characters cannot form the closer:
  // "<!-->" searches for "-->" from offset 4, finds none, and is an unterminated comment.
  auto past = [&](std::size_t from, std::string_view close, Unterminated what) {
    const std::size_t at = text.find(close, from);
    return Skipped{at == npos ? npos : at + close.size(), what};
  };
  if (rest.starts_with("<!--")) return past(open + 4, "-->", Unterminated::Comment);
  // CDATA is tested before the general "<!" case because both share that prefix. "<?" covers the
  // XML declaration as well as processing instructions.
  if (rest.starts_with("<![CDATA[")) return past(open + 9, "]]>", Unterminated::CData);
  if (rest.starts_with("<?")) return past(open + 2, "?>", Unterminated::Prologue);
  if (rest.starts_with("<!")) {
    const std::size_t close = declaration_end(text, open);
    return Skipped{close == npos ? npos : close + 1, Unterminated::Prologue};
  }
  return std::nullopt;
}

Error too_many_tags(std::string_view part) { return Error::resource_limit("XML tags in " + text::excerpt(part)); }

}  // namespace

std::string_view Tag::local_name() const { return xml::name_after_last_colon(name); }

Error unterminated_error(Unterminated what) {
  switch (what) {
    case Unterminated::Comment:
      return Error::invalid_package("unterminated XML comment");
    case Unterminated::CData:
      return Error::invalid_package("unterminated CDATA section");
    case Unterminated::Prologue:
      return Error::invalid_package("unterminated XML prologue");
    case Unterminated::Tag:
      break;
  }
  return Error::invalid_package("unterminated XML tag");
}

Result<std::optional<Tag>, Unterminated> TagReader::next() {
  // Each later call returns the stored failure without scanning again.
  if (failure_) return *failure_;
  for (;;) {
    // The guard keeps find from starting past the end once pos_ has reached the text's size.
    const std::size_t open = pos_ >= text_.size() ? npos : text_.find('<', pos_);
    if (open == npos) {
      // pos_ is parked at the end, so every later call also reports the end.
      pos_ = text_.size();
      return std::optional<Tag>();
    }
    if (const auto skipped = skipped_markup(text_, open)) {
      // The failure is stored before it is returned, which makes it repeat on later calls.
      if (skipped->end == npos) return *(failure_ = skipped->what);
      pos_ = skipped->end;
      continue;
    }
    const std::size_t close = tag_end(text_, open);
    if (close == npos) return *(failure_ = Unterminated::Tag);
    pos_ = close + 1;
    return std::optional<Tag>(tag_of(text_, open, close));
  }
}

std::size_t tag_end(std::string_view text, std::size_t open) {
  char quote = 0;
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return npos;
}

Result<std::vector<Tag>> tags(std::string_view text, std::string_view part, std::size_t max_tags) {
  std::vector<Tag> result;
  TagReader reader(text);
  for (;;) {
    auto tag = reader.next();
    if (!tag.ok()) return unterminated_error(tag.error());
    if (!tag->has_value()) return result;
    // The cap is checked before each push, so exactly max_tags tags succeed. With a cap of 3, a
    // fourth tag fails.
    if (result.size() == max_tags) return too_many_tags(part);
    result.push_back(**tag);
  }
}

Status check_tags(std::string_view text, std::string_view part, std::size_t max_tags) {
  std::size_t count = 0;
  TagReader reader(text);
  for (;;) {
    auto tag = reader.next();
    if (!tag.ok()) return unterminated_error(tag.error());
    if (!tag->has_value()) return {};
    // Same cap rule as tags(), counting instead of storing.
    if (count == max_tags) return too_many_tags(part);
    ++count;
  }
}

std::optional<std::size_t> closing_index(std::span<const Tag> tags, std::size_t start, std::size_t limit) {
  // Depth starts at 1 for the start tag itself. A same-named start tag raises it, and the end tag
  // that brings it to zero is the match.
  std::size_t depth = 1;
  for (std::size_t i = start + 1; i < limit && i < tags.size(); ++i) {
    // Only names as written are compared, so "a:x" and "b:x" never pair. Empty elements neither
    // open nor close.
    if (tags[i].name != tags[start].name || tags[i].empty) continue;
    if (!tags[i].closing) {
      ++depth;
    } else if (--depth == 0) {
      return i;
    }
  }
  return std::nullopt;
}

}  // namespace korvane::xml_edit

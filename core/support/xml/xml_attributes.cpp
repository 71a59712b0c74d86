/*
 * Walks a tag's raw text after its name, one attribute per call to next, giving each well-formed
 * attribute as views into that text or an Attribute-kind error with a byte offset. After every
 * error position_ is moved past the bad attribute, so the next call resumes with what follows.
 * With duplicate checking on, each accepted name is remembered by offset, first in a fixed inline
 * list and then in a map, and later names are looked up in both; find_attribute picks the first
 * good attribute of a name from such a walk.
 */
#include "support/xml/xml_attributes.h"

#include <string>

#include "support/xml/xml_names.h"
#include "support/xml/xml_syntax.h"

namespace korvane::xml {
namespace {

XmlError attribute_error(std::size_t position, std::string_view what) {
  return XmlError{XmlError::Kind::Attribute, "position " + std::to_string(position) + ": " + std::string(what)};
}

XmlError expected_eq(std::size_t position) {
  return attribute_error(position, "attribute key must be directly followed by `=` or space");
}

XmlError expected_value(std::size_t position) {
  return attribute_error(position, "`=` must be followed by an attribute value");
}

XmlError unquoted_value(std::size_t position) {
  return attribute_error(position, "attribute value must be enclosed in `\"` or `'`");
}

XmlError missing_quote(std::size_t position, char quote) {
  return attribute_error(position, std::string("missing closing quote `") + quote + "` in attribute value");
}

XmlError not_a_name(std::size_t position) {
  return attribute_error(position, "attribute key holds a character that XML names cannot");
}

XmlError duplicated(std::size_t position, std::size_t previous) {
  return attribute_error(position,
                         "duplicated attribute, previous declaration at position " + std::to_string(previous));
}

}  // namespace

// Clamping the start to raw's size keeps a name_length past the end from giving offsets beyond the
// text; the walk then simply ends.
AttributeIterator::AttributeIterator(std::string_view raw, std::size_t name_length, bool check_duplicates)
    : raw_(raw), position_(name_length < raw.size() ? name_length : raw.size()),
      check_duplicates_(check_duplicates) {}

std::optional<XmlResult<Attribute>> AttributeIterator::next() {
  const std::size_t key_start = skip_xml_space(raw_, position_);
  if (key_start == raw_.size()) {
    position_ = key_start;
    return std::nullopt;
  }
  return read_attribute(key_start);
}

std::optional<XmlResult<Attribute>> AttributeIterator::read_attribute(std::size_t key_start) {
  const std::size_t size = raw_.size();
  std::size_t key_end = key_start;
  while (key_end < size && raw_[key_end] != '=' && !is_xml_space(raw_[key_end])) ++key_end;
  // Text ending inside a key, as in "a x", is reported at the end offset, 3.
  if (key_end == size) {
    position_ = size;
    return XmlResult<Attribute>(expected_eq(size));
  }
  const std::string_view name = raw_.substr(key_start, key_end - key_start);
  // A quote or '<' in a key would let a byte-level edit that looks for the
  // attribute find it inside another's value.
  if (!is_name(name)) {
    // The bad key's value is passed over so the next call starts at the attribute after it.
    skip_value(key_end);
    return XmlResult<Attribute>(not_a_name(key_start));
  }
  if (check_duplicates_) {
    // A repeated name is reported against the first one's offset and its value skipped; the first
    // stays the accepted one.
    if (auto previous = find_earlier(name)) {
      skip_value(key_end);
      return XmlResult<Attribute>(duplicated(key_start, *previous));
    }
  }
  const std::size_t eq = skip_xml_space(raw_, key_end);
  if (eq == size) {
    position_ = size;
    return XmlResult<Attribute>(expected_eq(size));
  }
  if (raw_[eq] != '=') {
    position_ = eq;  // the offending byte may start the next attribute
    return XmlResult<Attribute>(expected_eq(eq));
  }
  const std::size_t value_start = skip_xml_space(raw_, eq + 1);
  if (value_start == size) {
    position_ = size;
    return XmlResult<Attribute>(expected_value(size));
  }
  const char quote = raw_[value_start];
  // An unquoted value is skipped up to the next space, so in "a x=1 y='2'" y is still read, at
  // offset 6.
  if (quote != '"' && quote != '\'') {
    std::size_t value_end = value_start;
    while (value_end < size && !is_xml_space(raw_[value_end])) ++value_end;
    position_ = value_end;
    return XmlResult<Attribute>(unquoted_value(value_start));
  }
  // The value ends at the next byte equal to its opening quote, so the other quote may stand
  // inside it, as in y="&amp;'".
  const std::size_t close = raw_.find(quote, value_start + 1);
  if (close == std::string_view::npos) {
    position_ = size;
    return XmlResult<Attribute>(missing_quote(size, quote));
  }
  position_ = close + 1;
  // Only attributes that read whole are remembered, so a malformed one never causes a later
  // duplicate error.
  if (check_duplicates_) remember(name, key_start);
  return XmlResult<Attribute>(
      Attribute{name, raw_.substr(value_start + 1, close - value_start - 1), key_start, quote});
}

// Moves past what follows a rejected key: an optional '=', then a quoted value up to its matching
// quote (or the end when unclosed), else bytes up to the next space.
void AttributeIterator::skip_value(std::size_t from) {
  const std::size_t size = raw_.size();
  std::size_t i = skip_xml_space(raw_, from);
  if (i < size && raw_[i] == '=') i = skip_xml_space(raw_, i + 1);
  if (i < size && (raw_[i] == '"' || raw_[i] == '\'')) {
    const std::size_t close = raw_.find(raw_[i], i + 1);
    position_ = close == std::string_view::npos ? size : close + 1;
    return;
  }
  while (i < size && !is_xml_space(raw_[i])) ++i;
  position_ = i;
}

std::optional<std::size_t> AttributeIterator::find_earlier(std::string_view name) const {
  for (std::size_t i = 0; i < inline_count_; ++i) {
    const SeenName& seen = inline_names_[i];
    // Names of one tag mostly differ in length or first byte: both are
    // looked at before the bytes are compared.
    if (seen.length == name.size() && (name.empty() || raw_[seen.position] == name.front()) &&
        raw_.compare(seen.position, seen.length, name) == 0) {
      return seen.position;
    }
  }
  // The map gets names only once the 16 inline entries are full, so it is searched only for tags
  // with more names than that.
  if (!more_names_.empty()) {
    auto found = more_names_.find(name);
    if (found != more_names_.end()) return found->second;
  }
  return std::nullopt;
}

void AttributeIterator::remember(std::string_view name, std::size_t position) {
  if (inline_count_ < kInlineNames) {
    inline_names_[inline_count_++] = SeenName{position, name.size()};
  } else {
    more_names_.emplace(name, position);
  }
}

std::optional<Attribute> find_attribute(std::string_view raw, std::size_t name_length, std::string_view name) {
  AttributeIterator attributes(raw, name_length);
  while (auto item = attributes.next()) {
    // Errors and other names are passed over; with duplicates checked, a repeat of `name` comes
    // back as an error, so only its first declaration can be returned.
    if (item->ok() && item->value().name == name) return item->value();
  }
  return std::nullopt;
}

}  // namespace korvane::xml

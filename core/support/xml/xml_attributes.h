// Walking the attributes of a tag as written.
//
// Positions in the error texts are byte offsets in the tag's raw text (the
// first byte after "<", or after "<?" for a declaration). A malformed or
// repeated attribute is reported as an error and the walk can go on with the
// attributes after it.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "support/xml/xml_error.h"

namespace korvane::xml {

struct Attribute {
  std::string_view name;       // qualified name as written, prefix included
  std::string_view raw_value;  // between the quotes, still escaped
  std::size_t name_position = 0;
  char quote = '"';
};

class AttributeIterator {
 public:
  AttributeIterator() = default;
  // raw: a tag's raw text; name_length: the length of its qualified name,
  // where the attributes start.
  AttributeIterator(std::string_view raw, std::size_t name_length, bool check_duplicates = true);

  // The next attribute, an error of kind Attribute for a malformed or
  // repeated one (call again to go on after it), or nothing at the end.
  std::optional<XmlResult<Attribute>> next();

 private:
  std::optional<XmlResult<Attribute>> read_attribute(std::size_t key_start);
  std::optional<std::size_t> find_earlier(std::string_view name) const;
  void remember(std::string_view name, std::size_t position);
  void skip_value(std::size_t from);

  std::string_view raw_;
  std::size_t position_ = 0;
  bool check_duplicates_ = true;
  // Names seen so far, as offsets into raw_; a small inline list covers
  // ordinary tags without touching the heap (and is left uninitialised, as
  // iterators are made for every tag looked at), a map takes over for tags
  // with many attributes.
  static constexpr std::size_t kInlineNames = 16;
  struct SeenName {
    std::size_t position;
    std::size_t length;
  };
  SeenName inline_names_[kInlineNames];
  std::size_t inline_count_ = 0;
  std::unordered_map<std::string_view, std::size_t> more_names_;
};

// The first well-formed attribute of that qualified name (compared byte for
// byte), skipping malformed and repeated ones.
std::optional<Attribute> find_attribute(std::string_view raw, std::size_t name_length,
                                        std::string_view name);

}  // namespace korvane::xml

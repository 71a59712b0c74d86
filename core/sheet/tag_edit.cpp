/*
 * Rebuilds a tag's text from its event: the qualified name, then every attribute the reader
 * accepts, each after one space and between double quotes. set_attribute puts an escaped value in
 * place of the first attribute with the exact name, or appends it. without_attribute skips every
 * attribute with that name. Either result is an owned event of the tag's kind.
 */
#include "sheet/tag_edit.h"

#include "support/xml/xml_escape.h"

namespace korvane::sheet {

void append_raw_attribute(std::string& tag, const xml::Attribute& attribute) {
  tag += ' ';
  tag += attribute.name;
  tag += "=\"";
  // A double-quoted raw value holds no '"', so it is copied as written; in a single-quoted one
  // each '"' becomes &quot; and existing entities stay.
  if (attribute.quote == '"') {
    tag += attribute.raw_value;
  } else {
    for (const char c : attribute.raw_value) {
      if (c == '"') {
        tag += "&quot;";
      } else {
        tag += c;
      }
    }
  }
  tag += '"';
}

void append_attribute(std::string& tag, std::string_view name, std::string_view value) {
  tag += ' ';
  tag += name;
  tag += "=\"";
  xml::append_escaped(tag, value);
  tag += '"';
}

xml::OwnedEvent set_attribute(const xml::Event& tag, std::string_view name, std::string_view value) {
  std::string raw(tag.name());
  bool replaced = false;
  auto attributes = tag.attributes();
  while (auto item = attributes.next()) {
    // Attributes the reader rejects are left out.
    if (!item->ok()) continue;
    const xml::Attribute& attribute = item->value();
    // Only the first match takes the new value.
    if (!replaced && attribute.name == name) {
      append_attribute(raw, name, value);
      replaced = true;
    } else {
      append_raw_attribute(raw, attribute);
    }
  }
  if (!replaced) append_attribute(raw, name, value);
  return xml::OwnedEvent(tag.kind(), std::move(raw));
}

xml::OwnedEvent without_attribute(const xml::Event& tag, std::string_view name) {
  std::string raw(tag.name());
  auto attributes = tag.attributes();
  while (auto item = attributes.next()) {
    if (!item->ok() || item->value().name == name) continue;
    append_raw_attribute(raw, item->value());
  }
  return xml::OwnedEvent(tag.kind(), std::move(raw));
}

}  // namespace korvane::sheet

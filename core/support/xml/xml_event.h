// The items that the XML pull reader delivers, borrowed and owned.
//
// An Event is a view into the reader's buffer and stays valid until the next
// read. Its raw text is exactly what stood in the input between the markup
// delimiters, so writing it back (xml_writer.h) reproduces the input byte for
// byte. An OwnedEvent is a copy that outlives the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/xml/xml_attributes.h"

namespace korvane::xml {

enum class EventKind : std::uint8_t {
  StartTag,               // <raw>
  EndTag,                 // </raw>
  EmptyTag,               // <raw/>  (a self-closing tag, reported as such)
  Text,                   // raw, still escaped; never empty
  CData,                  // <![CDATA[raw]]>
  Comment,                // <!--raw-->
  Declaration,            // <?raw?> whose target is exactly "xml"
  ProcessingInstruction,  // <?raw?>, any other target
  DocType,                // <!raw>, raw starting with "DOCTYPE" in any case
  Reference,              // &raw;  (entity or character reference)
  EndOfInput,             // nothing
};

// Short English name of a kind, for test output and diagnostics.
std::string_view kind_name(EventKind kind);

class Event {
 public:
  constexpr Event() = default;  // EndOfInput
  // name_length is computed from raw (see name()).
  Event(EventKind kind, std::string_view raw);

  EventKind kind() const { return kind_; }
  // The bytes between the markup delimiters shown for each kind above:
  // a tag's qualified name and attributes as written (an end tag keeps any
  // white space after its name), a comment's or CDATA section's content, a
  // declaration's or instruction's target and content, a reference's name.
  std::string_view raw() const { return raw_; }
  // Start, empty and end tags: the qualified name (an end tag's name without
  // its trailing white space). Declarations and processing instructions:
  // the target. References: the name. Other kinds: empty.
  std::string_view name() const { return raw_.substr(0, name_length_); }
  std::size_t name_length() const { return name_length_; }

  bool is_start_or_empty_tag() const {
    return kind_ == EventKind::StartTag || kind_ == EventKind::EmptyTag;
  }
  // The attributes of a start tag, empty tag or declaration, in document
  // order, with duplicate detection (empty for other kinds).
  AttributeIterator attributes() const;
  // The first well-formed attribute of that qualified name (byte for byte,
  // prefix included), skipping malformed and repeated ones.
  std::optional<Attribute> attribute(std::string_view qualified_name) const;

  // Same kind, same raw bytes and same name length.
  friend bool operator==(const Event& a, const Event& b) {
    return a.kind_ == b.kind_ && a.name_length_ == b.name_length_ && a.raw_ == b.raw_;
  }

 private:
  friend class OwnedEvent;
  friend class Reader;
  Event(EventKind kind, std::string_view raw, std::size_t name_length)
      : kind_(kind), name_length_(name_length), raw_(raw) {}

  EventKind kind_ = EventKind::EndOfInput;
  std::size_t name_length_ = 0;
  std::string_view raw_;
};

class OwnedEvent {
 public:
  OwnedEvent() = default;  // EndOfInput
  explicit OwnedEvent(const Event& event);
  // Builds a new event, e.g. OwnedEvent(EventKind::EmptyTag, "col min=\"1\"").
  OwnedEvent(EventKind kind, std::string raw);

  Event view() const { return Event(kind_, raw_, name_length_); }
  EventKind kind() const { return kind_; }
  std::string_view raw() const { return raw_; }
  std::string_view name() const { return std::string_view(raw_).substr(0, name_length_); }
  AttributeIterator attributes() const { return view().attributes(); }

  friend bool operator==(const OwnedEvent& a, const OwnedEvent& b) { return a.view() == b.view(); }

 private:
  EventKind kind_ = EventKind::EndOfInput;
  std::size_t name_length_ = 0;
  std::string raw_;
};

}  // namespace korvane::xml

/*
 * Builds borrowed Events by measuring the name at the front of their raw text, names event kinds
 * for diagnostics, and offers attribute access for tags and declarations. OwnedEvent copies the
 * kind, name length and raw bytes, so it outlives the reader's buffer and can hand out an Event
 * view of its own copy.
 */
#include "support/xml/xml_event.h"

#include "support/xml/xml_syntax.h"

namespace korvane::xml {
namespace {

// Text, comments, CDATA, DOCTYPE and end of input have no name, so they get 0 and name() is empty.
// For a reference, the whole raw text is the name.
std::size_t name_length_of(EventKind kind, std::string_view raw) {
  switch (kind) {
    case EventKind::StartTag:
    case EventKind::EmptyTag:
    case EventKind::Declaration:
    case EventKind::ProcessingInstruction:
      return leading_name_length(raw);
    case EventKind::EndTag:
      return end_tag_name_length(raw);
    case EventKind::Reference:
      return raw.size();
    default:
      return 0;
  }
}

}  // namespace

std::string_view kind_name(EventKind kind) {
  switch (kind) {
    case EventKind::StartTag: return "start tag";
    case EventKind::EndTag: return "end tag";
    case EventKind::EmptyTag: return "empty tag";
    case EventKind::Text: return "text";
    case EventKind::CData: return "CDATA";
    case EventKind::Comment: return "comment";
    case EventKind::Declaration: return "declaration";
    case EventKind::ProcessingInstruction: return "processing instruction";
    case EventKind::DocType: return "DOCTYPE";
    case EventKind::Reference: return "reference";
    case EventKind::EndOfInput: return "end of input";
  }
  // Reached only for a value outside the enumerators, since each enumerator returns inside the
  // switch.
  return "unknown";
}

Event::Event(EventKind kind, std::string_view raw)
    : kind_(kind), name_length_(name_length_of(kind, raw)), raw_(raw) {}

AttributeIterator Event::attributes() const {
  // Declarations use the same name="value" syntax, as in <?xml version="1.0"?>. The iterator
  // starts after name_length_, so the name is not read as an attribute.
  if (is_start_or_empty_tag() || kind_ == EventKind::Declaration) return AttributeIterator(raw_, name_length_);
  return AttributeIterator();
}

std::optional<Attribute> Event::attribute(std::string_view qualified_name) const {
  if (!is_start_or_empty_tag() && kind_ != EventKind::Declaration) return std::nullopt;
  return find_attribute(raw_, name_length_, qualified_name);
}

OwnedEvent::OwnedEvent(const Event& event)
    : kind_(event.kind()), name_length_(event.name_length()), raw_(event.raw()) {}

// The length is measured on a temporary view of raw before raw is moved. This works because
// name_length_ is declared, and so initialised, before raw_.
OwnedEvent::OwnedEvent(EventKind kind, std::string raw)
    : kind_(kind), name_length_(Event(kind, raw).name_length()), raw_(std::move(raw)) {}

}  // namespace korvane::xml

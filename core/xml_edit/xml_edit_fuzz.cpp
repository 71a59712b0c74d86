// Edits arbitrary bytes as an XML part in every way the in-memory edits do:
// the tokenizer must keep its tags in order and inside the text, and when
// the input reads as XML with the XML reader, every edited part must read
// as XML too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/xml/xml_reader.h"
#include "xml_edit/xml_edit.h"
#include "xml_edit/xml_tags.h"

namespace {

using namespace korvane;

void check(bool condition) {
  if (!condition) std::abort();
}

// Whether the whole text reads without an error, attributes included.
bool reads_as_xml(std::string_view text) {
  xml::Reader reader(text, xml::ReaderOptions::metadata());
  for (;;) {
    auto event = reader.next();
    if (!event.ok()) return false;
    if (event->kind() == xml::EventKind::EndOfInput) return true;
    if (!event->is_start_or_empty_tag()) continue;
    auto attributes = event->attributes();
    while (auto attribute = attributes.next()) {
      if (!attribute->ok()) return false;
    }
  }
}

void check_tags(std::string_view text) {
  const auto found = xml_edit::tags(text, "fuzz.xml");
  if (!found.ok()) return;
  std::size_t previous_end = 0;
  for (std::size_t i = 0; i < found->size(); ++i) {
    const xml_edit::Tag& tag = (*found)[i];
    check(tag.start >= previous_end && tag.start < tag.end && tag.end <= text.size());
    check(text[tag.start] == '<' && text[tag.end - 1] == '>');
    check(!(tag.closing && tag.empty));
    if (const auto close = xml_edit::closing_index(*found, i, found->size())) check(*close > i);
    previous_end = tag.end;
  }
}

// Every edit that the in-memory edits make of a part.
std::vector<std::string> edited_parts(std::string_view text) {
  std::vector<std::string> parts;
  if (auto set = xml_edit::set_root_attribute(text, "saveData", "0"); set.ok()) parts.push_back(*set);
  if (auto removed = xml_edit::remove_root_attribute(text, "recordCount"); removed.ok() && *removed) {
    parts.push_back(**removed);
  }
  if (auto types = xml_edit::remove_content_type_override(text, "a"); types.ok() && *types) parts.push_back(**types);
  for (const char* name : {"Relationship", "Override", "a"}) {
    std::vector<Span> spans;
    const Status scanned = xml_edit::scan_elements(text, name, [&](const xml_edit::ScannedElement& element) {
      check(element.span.start < element.span.end && element.span.end <= text.size());
      check(spans.empty() || spans.back().end <= element.span.start);
      spans.push_back(element.span);
    });
    if (scanned.ok()) parts.push_back(xml_edit::cut(text, spans));
  }
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_tags(text);
  const std::vector<std::string> parts = edited_parts(text);
  if (!reads_as_xml(text)) return 0;
  for (const std::string& part : parts) check(reads_as_xml(part));
  return 0;
}

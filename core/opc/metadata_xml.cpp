/*
 * Checks a small XML part strictly, in two stages. First come whole-part checks on the raw bytes:
 * size, UTF-8, no NUL and no character XML forbids. Then a pull-reader event loop enforces one
 * root, placement rules, namespace correctness and the event and depth budgets. MetadataReader
 * holds the stack of open elements, the event count and whether a root and a declaration were
 * seen; each start or empty tag goes to the caller's handler with expanded names and normalized
 * attributes. The first error ends the read and is returned unchanged.
 */
#include "opc/metadata_xml.h"

#include <optional>
#include <utility>
#include <vector>

#include "opc/xml_errors.h"
#include "support/text.h"
#include "support/xml/xml_declaration.h"
#include "support/xml/xml_escape.h"
#include "support/xml/xml_reader.h"

namespace korvane::opc {
namespace {

// Prefixes the budget's label, giving texts such as "metadata XML event count".
Error limit(const XmlBudget& budget, std::string_view what) {
  return Error::resource_limit(budget.label + " " + std::string(what));
}

// Matches both `xmlns` and `xmlns:p`; read_attributes counts them but leaves them out of the map.
bool is_namespace_declaration(std::string_view name) { return name == "xmlns" || name.starts_with("xmlns:"); }

// Empty text passes, and a sequence that does not decode gives false. Unicode spaces such as
// U+00A0 count as white space here.
bool is_all_white_space(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::optional<char32_t> c = text::decode_utf8(text, pos);
    if (!c || !text::is_white_space(*c)) return false;
  }
  return true;
}

// Where the first character that XML 1.0 does not allow starts in `text`,
// which is valid UTF-8: a C0 control other than tab, line feed and carriage
// return, or U+FFFE or U+FFFF. (Surrogates cannot be UTF-8.) A byte scan:
// in valid UTF-8 a byte below 0x20 is always that character, and 0xEF
// always leads one.
std::optional<std::size_t> forbidden_character_at(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') return pos;
    if (byte == 0xEF && (text.substr(pos, 3) == "\xEF\xBF\xBE" || text.substr(pos, 3) == "\xEF\xBF\xBF")) return pos;
  }
  return std::nullopt;
}

// Refuses text, raw or made by references, that holds a character XML does
// not allow, as a conforming reader does, naming the part and the character.
Status refuse_forbidden_characters(const XmlBudget& budget, std::string_view text) {
  const std::optional<std::size_t> at = forbidden_character_at(text);
  if (!at) return {};
  std::size_t pos = *at;
  // Decoding at a start the scan found is expected to succeed, and zero is only a fallback. Four
  // nibbles are written, top first, so 0x1B gives "U+001B".
  const char32_t code_point = text::decode_utf8(text, pos).value_or(0);
  constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string named = "U+";
  for (int shift = 12; shift >= 0; shift -= 4) named += kHexDigits[(code_point >> shift) & 0xF];
  // Without a part name the label stands in, giving "metadata XML holds ...".
  const std::string holder = budget.part.empty() ? budget.label + " XML" : budget.part;
  return Error::invalid_package(holder + " holds " + named + ", which XML does not allow");
}

// One strict read of one part; see read_metadata_xml.
class MetadataReader {
 public:
  // `bytes`, the budget, progress and handler are held by view or reference, so they must outlive
  // the reader.
  MetadataReader(std::string_view bytes, const XmlBudget& budget, ProgressCallback& progress,
                 const ElementHandler& handler)
      : bytes_(bytes),
        budget_(budget),
        progress_(progress),
        handler_(handler),
        reader_(bytes, xml::ReaderOptions::metadata()) {}

  Status run() {
    while (true) {
      // Tested before each pull, end of input included, so "<a></a>" needs three events and a zero
      // budget refuses even empty input.
      if (events_ >= budget_.max_events) return limit(budget_, "XML event count");
      // Progress is the reader's byte position out of the part's size, with no part name.
      if (!progress_(Progress{std::nullopt, reader_.position(), bytes_.size(), Stage::Reading})) {
        return Error::cancelled();
      }
      xml::XmlResult<xml::Event> event = reader_.next();
      if (!event.ok()) return metadata_xml_error(event.take_error());
      ++events_;
      if (event->kind() == xml::EventKind::EndOfInput) return finish();
      KORVANE_TRY(handle(*event));
    }
  }

 private:
  Status handle(const xml::Event& event) {
    // The reader itself matches tag names; here only document rules apply: nothing but white space
    // outside the root, no CDATA or reference there, and no DTD anywhere. Comments and processing
    // instructions had their bytes scanned already.
    switch (event.kind()) {
      case xml::EventKind::StartTag:
      case xml::EventKind::EmptyTag: return element(event);
      case xml::EventKind::EndTag:
        if (open_.empty()) return Error::invalid_package("unmatched XML end");
        open_.pop_back();
        return {};
      case xml::EventKind::Text:
        if (open_.empty() && !is_all_white_space(event.raw())) {
          return Error::invalid_package("text outside XML root");
        }
        return {};
      case xml::EventKind::CData:
        if (open_.empty()) return Error::invalid_package("CDATA outside XML root");
        return {};
      case xml::EventKind::Reference: return reference(event);
      case xml::EventKind::Declaration: return declaration(event);
      case xml::EventKind::DocType: return Error::unsupported("DTD in metadata XML");
      case xml::EventKind::Comment:
      case xml::EventKind::ProcessingInstruction:
      case xml::EventKind::EndOfInput: return {};
    }
    return {};
  }

  Status element(const xml::Event& event) {
    // Empty tags count too: with max_depth 64 the root and 63 nested levels pass, and a 65th
    // element is refused.
    if (open_.size() >= budget_.max_depth) return limit(budget_, "XML nesting depth");
    if (open_.empty()) {
      if (root_seen_) return Error::invalid_package("multiple XML roots");
      root_seen_ = true;
    }
    // The element prefix is resolved before attributes are read, so its error comes first.
    const xml::ResolvedName name = reader_.resolve_element(event.name());
    KORVANE_ASSIGN_OR_RETURN(std::string ns, namespace_of(name));
    KORVANE_ASSIGN_OR_RETURN(const AttributeMap attributes, read_attributes(event));
    // open_ is not yet pushed, so depth and open cover ancestors only. These views change after
    // the call, so a handler must copy what it keeps.
    KORVANE_TRY(handler_(XmlElement{open_.size(), ns, name.local_name, attributes, open_}));
    if (event.kind() == xml::EventKind::StartTag) {
      open_.push_back(ExpandedName{std::move(ns), std::string(name.local_name)});
    }
    return {};
  }

  // Each attribute counts as an event of the budget, so that the work and
  // the map of one tag stay bounded as those of many tags do.
  Result<AttributeMap> read_attributes(const xml::Event& event) {
    AttributeMap attributes;
    xml::AttributeIterator walk = event.attributes();
    while (std::optional<xml::XmlResult<xml::Attribute>> next = walk.next()) {
      // Counted before the xmlns skip, so namespace declarations use budget too.
      if (events_ >= budget_.max_events) return limit(budget_, "XML event count");
      ++events_;
      if (!next->ok()) return Error::invalid_package("XML attribute: " + next->error().text);
      const xml::Attribute& attribute = next->value();
      if (is_namespace_declaration(attribute.name)) continue;
      const xml::ResolvedName name = reader_.resolve_attribute(attribute.name);
      KORVANE_ASSIGN_OR_RETURN(std::string ns, namespace_of(name));
      xml::XmlResult<std::string> value = xml::normalize_attribute_value(attribute.raw_value);
      if (!value.ok()) return xml_attribute_value_error(value.take_error());
      // Normalized values can hold characters made by references, which the raw scan cannot see:
      // "&#x1B;" yields U+001B here.
      KORVANE_TRY(refuse_forbidden_characters(budget_, value.value()));
      ExpandedName key{std::move(ns), std::string(name.local_name)};
      // Distinct prefixes bound to one namespace collide here: r:id and x:id under the same URI
      // are one key.
      if (!attributes.try_emplace(std::move(key), std::move(value).value()).second) {
        return Error::invalid_package("duplicate expanded XML attribute");
      }
    }
    return attributes;
  }

  // A reference is unescaped only to prove it valid; its text is not used.
  Status reference(const xml::Event& event) const {
    if (open_.empty()) return Error::invalid_package("entity outside XML root");
    // The raw text lies between '&' and ';', so both are restored: "#27" becomes "&#27;" and
    // yields U+001B.
    const std::string written = "&" + std::string(event.raw()) + ";";
    xml::XmlResult<std::string> unescaped = xml::unescape(written);
    if (!unescaped.ok()) return xml_entity_error(unescaped.take_error());
    return refuse_forbidden_characters(budget_, unescaped.value());
  }

  Status declaration(const xml::Event& event) {
    // Comments or processing instructions may come before it, but no root and no earlier
    // declaration may.
    if (root_seen_ || declaration_seen_) return Error::invalid_package("misplaced XML declaration");
    xml::XmlResult<std::string_view> version = xml::declaration_version(event);
    if (!version.ok()) return xml_error_text(version.take_error());
    // Compared exactly, so "1.0 " with a trailing space is refused.
    if (*version != "1.0") return Error::unsupported("XML version other than 1.0");
    if (std::optional<xml::XmlResult<std::string_view>> encoding = xml::declaration_encoding(event)) {
      if (!encoding->ok()) return xml_error_text(encoding->take_error());
      // The encoding is optional; any ASCII case of "utf-8" passes, but "UTF8" does not.
      if (!text::equals_ignore_ascii_case(encoding->value(), "utf-8")) {
        return Error::unsupported("metadata encoding other than UTF-8");
      }
    }
    declaration_seen_ = true;
    return {};
  }

  Status finish() const {
    // Empty input, white space or a lone declaration leave no root, and "<a><b/>" leaves one open.
    if (!root_seen_ || !open_.empty()) return Error::invalid_package("missing or incomplete XML root");
    return {};
  }

  std::string_view bytes_;
  const XmlBudget& budget_;
  ProgressCallback& progress_;
  const ElementHandler& handler_;
  xml::Reader reader_;
  std::vector<ExpandedName> open_;
  // Events and attributes together, counted against max_events.
  std::uint64_t events_ = 0;
  bool root_seen_ = false;
  bool declaration_seen_ = false;
};

}  // namespace

XmlBudget XmlBudget::metadata(const Limits& limits, std::string part) {
  return XmlBudget{"metadata", limits.metadata_part_bytes, limits.metadata_xml_events, limits.xml_depth,
                   std::move(part)};
}

XmlBudget XmlBudget::workbook(const Limits& limits, std::string part) {
  return XmlBudget{"workbook", limits.workbook_part_bytes, limits.workbook_xml_events, limits.xml_depth,
                   std::move(part)};
}

Status read_metadata_xml(std::string_view bytes, const XmlBudget& budget, ProgressCallback& progress,
                         const ElementHandler& handler) {
  // The byte limit comes before any scan. UTF-8 is tested before NUL: UTF-16 with a byte-order
  // mark fails as non-UTF-8, while UTF-16 without one passes UTF-8 but holds NULs. NUL is tested
  // before the forbidden scan, which would also catch it, for the more telling message.
  if (bytes.size() > budget.max_bytes) return limit(budget, "XML bytes");
  if (!text::is_valid_utf8(bytes)) return Error::unsupported("metadata XML must be UTF-8");
  if (bytes.find('\0') != std::string_view::npos) return Error::unsupported("NUL/UTF-16 metadata XML");
  KORVANE_TRY(refuse_forbidden_characters(budget, bytes));
  return MetadataReader(bytes, budget, progress, handler).run();
}

Result<std::string_view> required_attribute(const AttributeMap& attributes, std::string_view ns,
                                            std::string_view local) {
  // Transparent lookup by views builds no strings, and the result views the map's value.
  const auto found = attributes.find(ExpandedNameView{ns, local});
  if (found == attributes.end()) return Error::invalid_package("missing " + std::string(local) + " attribute");
  return std::string_view(found->second);
}

std::optional<std::string_view> target_mode(const AttributeMap& attributes) {
  // Only the empty namespace matches, so a prefixed TargetMode is not found.
  const auto found = attributes.find(ExpandedNameView{"", "TargetMode"});
  if (found == attributes.end()) return std::nullopt;
  return found->second;
}

Result<std::string> namespace_of(const xml::ResolvedName& name) {
  switch (name.state) {
    // Only an undeclared prefix is an error.
    case xml::PrefixState::Unbound: return std::string();
    case xml::PrefixState::Bound: return std::string(name.namespace_uri);
    case xml::PrefixState::Undeclared: break;
  }
  return Error::invalid_package("undeclared XML namespace prefix");
}

}  // namespace korvane::opc

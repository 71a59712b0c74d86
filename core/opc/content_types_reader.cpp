/*
 * Turns the bytes of "[Content_Types].xml" into ContentTypes. parse_content_types streams
 * elements, under the metadata budget, to a ContentTypesReader. Its on_element accepts only the
 * content-types namespace, a Types root at depth 0 and flat entries at depth 1. Each entry's
 * ContentType is checked first; then Default or Override picks the map and the lowered key, and a
 * repeated key is refused. take hands the filled maps back once parsing has finished.
 */
#include "opc/content_types_reader.h"

#include "opc/metadata_xml.h"
#include "opc/namespaces.h"
#include "opc/relationships.h"
#include "opc/zip_guard.h"
#include "support/text.h"

namespace korvane::opc {
namespace {

bool is_ascii_alphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The Default key: the Extension lower-cased, letters and digits only.
Result<std::string> default_key(const AttributeMap& attributes) {
  KORVANE_ASSIGN_OR_RETURN(const std::string_view extension, required_attribute(attributes, "", "Extension"));
  for (char c : extension) {
    // Any dot, sign or non-ASCII byte rejects the whole package rather than being dropped, so
    // "x.ml" or "xml " never become keys.
    if (!is_ascii_alphanumeric(c)) return Error::invalid_package("invalid default extension");
  }
  return text::ascii_lowercase(extension);
}

// The Override key: the PartName without its leading "/", lower-cased.
Result<std::string> override_key(const AttributeMap& attributes) {
  KORVANE_ASSIGN_OR_RETURN(std::string_view part_name, required_attribute(attributes, "", "PartName"));
  // The stored key drops the "/", which matches ContentTypes::get, since that function takes part
  // names without one.
  if (!part_name.starts_with('/')) return override_not_absolute();
  part_name.remove_prefix(1);
  KORVANE_TRY(zip_guard::valid_name(part_name));
  return text::ascii_lowercase(part_name);
}

class ContentTypesReader {
 public:
  Status on_element(const XmlElement& element) {
    if (element.ns != ns::content_types) return Error::invalid_package("content-type namespace");
    if (element.depth == 0) {
      if (element.local != "Types") return Error::invalid_package("content-type root");
      return {};
    }
    // Depth 1 is the only entry level, so children of a Default or Override are refused rather
    // than ignored.
    if (element.depth > 1) return Error::invalid_package("nested content-type entry");
    return add_entry(element);
  }

  ContentTypes take() { return std::move(types_); }

 private:
  // The content type is checked before the element's name is looked at.
  Status add_entry(const XmlElement& element) {
    KORVANE_ASSIGN_OR_RETURN(const std::string_view type, required_attribute(element.attributes, "", "ContentType"));
    // The only syntax required is a "/", as in "application/xml"; anything else in the text is
    // stored as given.
    if (type.find('/') == std::string_view::npos) return Error::invalid_package("invalid content type");
    if (is_signature_or_macro_type(type)) return Error::unsupported("signed or macro-bearing package");
    std::map<std::string, std::string>* entries;
    std::string key;
    if (element.local == "Default") {
      KORVANE_ASSIGN_OR_RETURN(key, default_key(element.attributes));
      entries = &types_.defaults;
    } else if (element.local == "Override") {
      KORVANE_ASSIGN_OR_RETURN(key, override_key(element.attributes));
      entries = &types_.overrides;
    } else {
      return Error::invalid_package("unknown content-type declaration");
    }
    // Keys are lower-cased, so "XML" and "xml" collide here. try_emplace keeps the first value and
    // reports the second as a duplicate.
    if (!entries->try_emplace(std::move(key), type).second) {
      return Error::invalid_package("duplicate content-type declaration");
    }
    return {};
  }

  ContentTypes types_;
};

}  // namespace

Result<ContentTypes> parse_content_types(std::string_view bytes, const Limits& limits, ProgressCallback& progress) {
  ContentTypesReader reader;
  // Any error from on_element stops the read and is returned as is. take is reached only after
  // every element has been accepted.
  KORVANE_TRY(read_metadata_xml(bytes, XmlBudget::metadata(limits, "[Content_Types].xml"), progress,
                                [&](const XmlElement& element) { return reader.on_element(element); }));
  return reader.take();
}

}  // namespace korvane::opc

/*
 * Parses one relationships part into a RelationshipPart and classifies relationship types.
 * parse_relationships maps the .rels name to the part it describes and requires that part to be a
 * member. It then streams the XML through read_metadata_xml, handing each element to a
 * RelationshipReader that checks where the element sits and stores Relationship entries by Id. The
 * caller's counter is shared across every part it parses, so one limit caps the whole package.
 */
#include "opc/relationships.h"

#include "opc/metadata_xml.h"
#include "opc/namespaces.h"
#include "opc/part_names.h"
#include "support/text.h"

namespace korvane::opc {
namespace {

// Collects the Relationship elements of one part.
class RelationshipReader {
 public:
  // Holds references to the name map, the limits and the counter, so all three must outlive the
  // reader.
  RelationshipReader(std::string source, const NameMap& names, const Limits& limits, std::uint64_t& counter)
      : names_(names), limits_(limits), counter_(counter) {
    part_.source = std::move(source);
  }

  Status on_element(const XmlElement& element) {
    // Checked before depth, so an element in any other namespace fails, whether it is the root or
    // not.
    if (element.ns != ns::package_relationships) return Error::invalid_package("relationship namespace");
    if (element.depth == 0) {
      if (element.local != "Relationships") return Error::invalid_package("relationship root");
      return {};
    }
    // A nested element below depth 1, or a depth-1 element with another name, is refused.
    if (element.depth > 1 || element.local != "Relationship") {
      return Error::invalid_package("invalid relationship element");
    }
    return add(element.attributes);
  }

  RelationshipPart take() { return std::move(part_); }

 private:
  Status add(const AttributeMap& attributes) {
    // The count rises before any attribute is checked, so a failing element still uses up the
    // limit. With a limit of 2, the third Relationship element on the same counter fails here.
    if (++counter_ > limits_.relationships) return Error::resource_limit("relationship count");
    KORVANE_ASSIGN_OR_RETURN(const std::string_view type, required_attribute(attributes, "", "Type"));
    // Refused before TargetMode and Target are read, so such a relationship reports unsupported
    // even when its target is bad.
    if (is_signature_or_macro_type(type)) return Error::unsupported("signature or macro relationship");
    KORVANE_ASSIGN_OR_RETURN(const bool external, is_external(attributes));
    KORVANE_ASSIGN_OR_RETURN(const std::string_view written_target, required_attribute(attributes, "", "Target"));
    std::string target(written_target);
    if (external) {
      ++part_.external_count;
    } else {
      KORVANE_ASSIGN_OR_RETURN(target, internal_target(written_target));
    }
    KORVANE_ASSIGN_OR_RETURN(const std::string_view id, required_attribute(attributes, "", "Id"));
    Relationship relationship{std::string(id), std::string(type), std::move(target), external};
    // try_emplace moves nothing when the Id already exists. The key is built from relationship.id
    // before the value is moved in, because pair members are constructed in order.
    if (!part_.relationships.try_emplace(relationship.id, std::move(relationship)).second) {
      return Error::invalid_package("duplicate relationship ID");
    }
    return {};
  }

  static Result<bool> is_external(const AttributeMap& attributes) {
    const std::optional<std::string_view> mode = target_mode(attributes);
    // A missing TargetMode means internal. Values match case-sensitively, so "external" is an
    // error.
    if (!mode || *mode == "Internal") return false;
    if (*mode == "External") return true;
    return Error::invalid_package("relationship TargetMode");
  }

  // The resolved part must be a member that can carry content: not a
  // directory, not another relationships part, not the content types.
  Result<std::string> internal_target(std::string_view written) const {
    // Errors from resolve pass through unchanged.
    KORVANE_ASSIGN_OR_RETURN(std::string target, resolve(part_.source, written));
    if (!names_.contains(target) || target.ends_with('/') || target.ends_with(".rels") ||
        target == "[content_types].xml") {
      return Error::invalid_package("invalid/missing relationship target " + text::excerpt(target));
    }
    return target;
  }

  const NameMap& names_;
  const Limits& limits_;
  std::uint64_t& counter_;
  RelationshipPart part_;
};

}  // namespace

Result<RelationshipPart> parse_relationships(std::string_view rels_name, std::string_view bytes,
                                             const NameMap& names, const Limits& limits,
                                             ProgressCallback& progress, std::uint64_t& counter) {
  // For the package-level part the source is empty, and the membership check is skipped.
  KORVANE_ASSIGN_OR_RETURN(std::string source, source_for_rels(rels_name));
  if (!source.empty() && !names.contains(source)) return Error::invalid_package("relationship source is absent");
  RelationshipReader reader(std::move(source), names, limits, counter);
  KORVANE_TRY(read_metadata_xml(bytes, XmlBudget::metadata(limits, std::string(rels_name)), progress,
                                [&](const XmlElement& element) { return reader.on_element(element); }));
  return reader.take();
}

bool is_signature_or_macro_type(std::string_view type) {
  // The match is on substrings of the lower-cased type, so any type containing "addin" anywhere
  // also counts.
  const std::string lowered = text::ascii_lowercase(type);
  for (std::string_view needle : {"digital-signature", "addin", "macrosheet"}) {
    if (lowered.find(needle) != std::string::npos) return true;
  }
  return false;
}

std::vector<const Relationship*> office_document_relationships(const RelationshipsById& relationships) {
  std::vector<const Relationship*> found;
  for (const auto& [id, relationship] : relationships) {
    // The comparison is exact. The pointers refer into the caller's map and dangle once those
    // entries are erased or the map is destroyed.
    if (relationship.type == ns::office_document_type) found.push_back(&relationship);
  }
  return found;
}

}  // namespace korvane::opc

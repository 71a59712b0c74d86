/*
 * Builds the package model of a workbook archive from its member names and retained parts,
 * refusing malformed, signed or non-workbook packages. package() parses the content-types part,
 * checks each override against the members and each member against the declarations, then parses
 * every ".rels" part into one map keyed by source while summing external relationships. From the
 * root entry (source "") main_part picks the single internal officeDocument relationship whose
 * target has a workbook content type, and returns it with that target's own relationships. Steps
 * run in this order over maps walked in key order, so the first fault met decides the error.
 */
#include "opc/package.h"

#include <algorithm>
#include <array>

#include "opc/content_types_reader.h"
#include "support/text.h"

namespace korvane::opc {
namespace {

// Lower-cased like every key of NameMap and PartMap, so the stored "[Content_Types].xml" is found
// under it.
constexpr std::string_view kContentTypesKey = "[content_types].xml";
constexpr std::string_view kRelationshipsType = "application/vnd.openxmlformats-package.relationships+xml";
constexpr std::array<std::string_view, 4> kWorkbookTypes = {
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
    "application/vnd.ms-excel.sheet.macroEnabled.main+xml",
    "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml",
    "application/vnd.ms-excel.template.macroEnabled.main+xml",
};

// Every override must name a member.
Status check_overrides(const ContentTypes& types, const NameMap& names) {
  // Override keys are lower-cased part names without the leading "/", so "/XL/media/x.emf" matches
  // member key "xl/media/x.emf", and the error shows that key.
  for (const auto& [key, type] : types.overrides) {
    if (!names.contains(key)) return Error::invalid_package("content type refers to absent part " + text::excerpt(key));
  }
  return {};
}

// Every member must be declared; signatures are refused. Names with square
// brackets (such as "[trash]/") may stay undeclared.
Status check_members(const ContentTypes& types, const NameMap& names) {
  for (const auto& [key, stored] : names) {
    // The content-types part itself and directory entries (trailing '/') need no declaration.
    if (key == kContentTypesKey || key.ends_with('/')) continue;
    if (key.starts_with("_xmlsignatures/")) return Error::unsupported("digitally signed package");
    // The lookup and the error use the stored name, so a fault reads "xl/media/Image1.EMF" rather
    // than its key.
    if (!types.get(stored) && key.find_first_of("[]") == std::string::npos) {
      return Error::invalid_package("no content type for " + text::excerpt(stored));
    }
  }
  return {};
}

struct PackageRelationships {
  std::map<std::string, RelationshipsById> by_source;
  std::uint64_t external = 0;
};

// Parses every retained relationships part, in key order, under one count.
Result<PackageRelationships> read_relationship_parts(const ContentTypes& types, const NameMap& names,
                                                     const PartMap& parts, const Limits& limits,
                                                     ProgressCallback& progress) {
  PackageRelationships all;
  // One counter is passed to every parse, so the relationship limit bounds the total over all
  // parts, not each part alone.
  std::uint64_t counter = 0;
  for (const auto& [key, bytes] : parts) {
    if (!key.ends_with(".rels")) continue;
    // A part with no declared type also fails here, since an empty optional never equals the
    // expected string.
    if (types.get(key) != kRelationshipsType) return Error::invalid_package("relationship content type mismatch");
    KORVANE_ASSIGN_OR_RETURN(RelationshipPart part,
                             parse_relationships(key, bytes, names, limits, progress, counter));
    all.external += part.external_count;
    // try_emplace fails when an earlier part in key order already gave this source.
    if (!all.by_source.try_emplace(std::move(part.source), std::move(part.relationships)).second) {
      return Error::invalid_package("multiple relationship parts for one source");
    }
  }
  return all;
}

// The one internal Transitional officeDocument relationship of the package.
Result<std::string> main_part(const PackageRelationships& all, const ContentTypes& types) {
  // The package root's relationships are stored under the empty source.
  const auto root = all.by_source.find("");
  if (root == all.by_source.end()) return missing_root_relationships();
  const std::vector<const Relationship*> main = office_document_relationships(root->second);
  // No match, several matches and an external match all end in this one error.
  if (main.size() != 1 || main.front()->external) {
    return Error::unsupported("expected one internal Transitional workbook relationship");
  }
  const std::string& target = main.front()->target;
  const std::optional<std::string_view> type = types.get(target);
  if (!type || std::find(kWorkbookTypes.begin(), kWorkbookTypes.end(), *type) == kWorkbookTypes.end()) {
    return Error::unsupported("not a workbook, macro-enabled workbook or template content type");
  }
  return target;
}

}  // namespace

Result<Package> package(const NameMap& names, const PartMap& parts, const Limits& limits,
                        ProgressCallback& progress) {
  const auto content_types_part = parts.find(std::string(kContentTypesKey));
  if (content_types_part == parts.end()) return Error::invalid_package("missing [Content_Types].xml");
  KORVANE_ASSIGN_OR_RETURN(ContentTypes types, parse_content_types(content_types_part->second, limits, progress));
  KORVANE_TRY(check_overrides(types, names));
  KORVANE_TRY(check_members(types, names));
  KORVANE_ASSIGN_OR_RETURN(PackageRelationships all, read_relationship_parts(types, names, parts, limits, progress));
  KORVANE_ASSIGN_OR_RETURN(std::string workbook_part, main_part(all, types));
  // The main workbook must have its own relationships part, or the package is refused.
  auto workbook_relationships = all.by_source.find(workbook_part);
  if (workbook_relationships == all.by_source.end()) return missing_workbook_relationships();
  return Package{std::move(workbook_part), std::move(types), all.external,
                 std::move(workbook_relationships->second)};
}

}  // namespace korvane::opc

/*
 * Streams the workbook part's XML and checks that it is a Transitional SpreadsheetML workbook with
 * sound sheet entries. check_workbook feeds each element to a WorkbookCheck. A sheet element
 * directly under sheets is checked against the package's workbook relationships and content types;
 * any other non-root element only needs its r:id, if any, to name an existing relationship. Sets
 * of sheet ids, lower-cased names and used relationship ids catch repeats. finish runs only after
 * the whole part has been read successfully and requires at least one sheet.
 */
#include "opc/workbook_identity.h"

#include <array>
#include <set>

#include "opc/metadata_xml.h"
#include "opc/namespaces.h"
#include "support/text.h"
#include "support/unicode_case.h"

namespace korvane::opc {
namespace {

// Only these three kinds count as sheets; any other type under the namespace, such as styles,
// yields no kind.
constexpr std::array<std::string_view, 3> kSheetKinds = {"worksheet", "chartsheet", "dialogsheet"};

Error duplicate_sheet() { return Error::invalid_package("duplicate/invalid sheet ID, name, or relationship"); }

// "worksheet" for ".../relationships/worksheet"; empty for other types.
std::string_view sheet_kind(std::string_view type) {
  // The namespace must be followed by '/' and a known kind. With namespace N, "N/worksheet" gives
  // "worksheet", while "N/styles", "N" alone or a type under a foreign namespace gives empty.
  if (type.size() <= ns::office_relationships.size() || !type.starts_with(ns::office_relationships) ||
      type[ns::office_relationships.size()] != '/') {
    return {};
  }
  const std::string_view kind = type.substr(ns::office_relationships.size() + 1);
  for (std::string_view known : kSheetKinds) {
    if (kind == known) return kind;
  }
  return {};
}

std::string sheet_content_type(std::string_view kind) {
  // For "chartsheet" this builds the spreadsheetml chartsheet+xml type, which the sheet's target
  // must declare exactly.
  return "application/vnd.openxmlformats-officedocument.spreadsheetml." + std::string(kind) + "+xml";
}

class WorkbookCheck {
 public:
  explicit WorkbookCheck(const Package& package) : package_(package) {}

  Status on_element(const XmlElement& element) {
    if (element.depth == 0) {
      // The namespace is compared rather than the prefix, so a prefixed root in the main namespace
      // passes.
      if (element.ns != ns::spreadsheet_main || element.local != "workbook") {
        return Error::unsupported("non-Transitional workbook XML root");
      }
      return {};
    }
    if (is_sheet_entry(element)) return add_sheet(element.attributes);
    // Every other element lands here, including sheet elements outside the recognized position.
    return check_relationship_reference(element);
  }

  Status finish() const {
    if (sheet_ids_.empty()) return Error::invalid_package("workbook has no supported sheets");
    return {};
  }

 private:
  static bool is_sheet_entry(const XmlElement& element) {
    // A sheet counts only at depth 2, with its depth-1 ancestor open[1] being sheets in the main
    // namespace. A sheet nested deeper, or under a foreign sheets, is handled as an ordinary
    // element.
    return element.depth == 2 && element.ns == ns::spreadsheet_main && element.local == "sheet" &&
           element.open[1].ns == ns::spreadsheet_main && element.open[1].local == "sheets";
  }

  // An element outside the sheet list may still name a workbook relationship
  // (pivot caches, external references, ...); that relationship must exist.
  Status check_relationship_reference(const XmlElement& element) const {
    const auto id = element.attributes.find(ExpandedNameView{ns::office_relationships, "id"});
    // Only r:id in the relationships namespace is looked at. An element without one passes, and an
    // empty id fails unless a relationship has that id.
    if (id == element.attributes.end() || package_.workbook_relationships.contains(id->second)) return {};
    return Error::invalid_package(text::excerpt(element.local) + " refers to missing relationship " +
                                  text::excerpt(id->second));
  }

  Status add_sheet(const AttributeMap& attributes) {
    // The rules run in a fixed order: relationship lookup, type and content type, sheetId, name,
    // then reuse of the relationship. A sheet with a missing relationship therefore never reports
    // a bad sheetId.
    KORVANE_ASSIGN_OR_RETURN(const std::string_view id, required_attribute(attributes, ns::office_relationships, "id"));
    const auto relationship = package_.workbook_relationships.find(std::string(id));
    if (relationship == package_.workbook_relationships.end()) return sheet_missing_relationship();
    KORVANE_TRY(check_sheet_target(relationship->second));

    KORVANE_ASSIGN_OR_RETURN(const std::string_view sheet_id_text, required_attribute(attributes, "", "sheetId"));
    const std::optional<std::uint32_t> sheet_id = text::parse_unsigned_decimal(sheet_id_text);
    if (!sheet_id) return invalid_sheet_id();
    // Zero is refused with the same message as a repeat. Repeats are compared by numeric value, so
    // "+7" and "007" collide.
    if (*sheet_id == 0 || !sheet_ids_.insert(*sheet_id).second) return duplicate_sheet();

    KORVANE_ASSIGN_OR_RETURN(const std::string_view name, required_attribute(attributes, "", "name"));
    // Names are compared after Unicode lower-casing, so "Data" and "DATA" collide, as do names
    // that differ only in non-ASCII case.
    if (!names_.insert(text::unicode_lowercase(name)).second) return duplicate_sheet();
    // Two sheets may reach the same part through different relationships, but they may not share
    // one relationship id.
    if (!relationships_used_.insert(relationship->first).second) return duplicate_sheet();
    return {};
  }

  Status check_sheet_target(const Relationship& relationship) const {
    const std::string_view kind = sheet_kind(relationship.type);
    // External relationships and types outside the three sheet kinds are unsupported, not invalid.
    if (relationship.external || kind.empty()) return Error::unsupported("sheet relationship type");
    // The kind must agree with the target's declared type. A worksheet relationship whose target
    // is declared as a chartsheet fails here.
    if (package_.content_types.get(relationship.target) != sheet_content_type(kind)) {
      return Error::invalid_package("sheet relationship/content type mismatch");
    }
    return {};
  }

  const Package& package_;
  std::set<std::uint32_t> sheet_ids_;
  std::set<std::string> names_;
  std::set<std::string> relationships_used_;
};

}  // namespace

Status check_workbook(const Package& package, std::string_view workbook_bytes, const Limits& limits,
                      ProgressCallback& progress) {
  WorkbookCheck check(package);
  KORVANE_TRY(read_metadata_xml(workbook_bytes, XmlBudget::workbook(limits, package.workbook_part), progress,
                                [&](const XmlElement& element) { return check.on_element(element); }));
  // Reached only when the XML read succeeded, so the reader's own end-of-part errors come before
  // "no supported sheets".
  return check.finish();
}

}  // namespace korvane::opc

/*
 * Gives each package member one fixed label, first by name and then by content type. Names ending
 * in '/' are directories, and "[Content_Types].xml" (in any case) or names ending ".rels" are
 * package parts, whatever their type says. Every other member is tested against kRules in table
 * order using its lower-cased content type, and the first rule that matches decides. A member with
 * no content type is tested as the empty text, so only the customXml/ name prefix can still give
 * it a label other than "other".
 */
#include "opc/category.h"

#include <initializer_list>
#include <string>

#include "support/text.h"

namespace korvane::opc {
namespace {

// How a rule uses its needles: `name` is consulted only by ContainsOrCustomXml.
enum class Match {
  Contains,            // the content type contains one of the needles
  StartsWith,          // the content type starts with the needle
  ContainsOrCustomXml  // Contains, or the member sits under "customXml/"
};

// For StartsWith only the first needle is read (see matches), so such a rule must list exactly
// one.
struct Rule {
  Match match;
  std::initializer_list<std::string_view> needles;
  std::string_view label;
};

// Tested in this order against the lower-cased content type; the first match
// decides.
const Rule kRules[] = {
    {Match::Contains, {"pivotcachedefinition"}, labels::pivot_cache_definition},
    {Match::Contains, {"pivotcacherecords"}, labels::pivot_cache_records},
    {Match::Contains, {"pivottable"}, labels::pivot_table},
    {Match::Contains, {"worksheet"}, labels::worksheet},
    {Match::Contains, {"sharedstrings"}, labels::shared_strings},
    {Match::Contains, {"styles"}, labels::styles},
    {Match::StartsWith, {"image/"}, labels::image},
    {Match::Contains, {"model"}, labels::data_model},
    {Match::Contains, {"calcchain"}, labels::calc_chain},
    {Match::Contains, {"externallink"}, labels::external_link},
    {Match::Contains, {"chart"}, labels::chart},
    {Match::Contains, {"drawing", "vmldrawing"}, labels::drawing},
    {Match::Contains, {"oleobject", "package", "embedding"}, labels::embedding},
    {Match::Contains, {"revision", "usernames"}, labels::revision},
    {Match::Contains, {"vbaproject", "macro"}, labels::vba},
    {Match::Contains, {"comments", "threadedcomments", "person"}, labels::comments},
    {Match::Contains, {"table+xml"}, labels::table},
    {Match::Contains, {"theme"}, labels::theme},
    {Match::ContainsOrCustomXml, {"customxml", "xmldata"}, labels::custom_xml},
    {Match::Contains, {"printersettings"}, labels::printer_settings},
    {Match::Contains, {"sheet.main", "template.main"}, labels::workbook},
};

// True as soon as any needle occurs anywhere in the text; "...vmldrawing" already matches on
// "drawing", so the order of needles within a rule does not change the result.
bool contains_any(std::string_view text, std::initializer_list<std::string_view> needles) {
  for (std::string_view needle : needles) {
    if (text.find(needle) != std::string_view::npos) return true;
  }
  return false;
}

// The "customXml/" prefix is compared case-sensitively, so "customxml/item1.xml" with no type
// falls through to "other".
bool matches(const Rule& rule, std::string_view name, std::string_view type) {
  switch (rule.match) {
    case Match::Contains: return contains_any(type, rule.needles);
    case Match::StartsWith: return type.starts_with(*rule.needles.begin());
    case Match::ContainsOrCustomXml: return contains_any(type, rule.needles) || name.starts_with("customXml/");
  }
  // Reached only for a value outside the three enumerators.
  return false;
}

}  // namespace

std::string_view category(std::string_view name, std::optional<std::string_view> content_type) {
  // Checked before any content type, so "xl/" declared as image/png is still a directory.
  if (name.ends_with('/')) return labels::directory;
  // The ".rels" suffix test is case-sensitive: "workbook.xml.RELS" misses it, and its
  // relationships type then contains "package", which the embedding rule claims.
  if (text::equals_ignore_ascii_case(name, "[Content_Types].xml") || name.ends_with(".rels")) {
    return labels::package;
  }
  // Lower-casing lets "IMAGE/PNG" pass the "image/" prefix rule and lets camel-case types such as
  // "pivotCacheDefinition" meet the lower-case needles.
  const std::string type = text::ascii_lowercase(content_type.value_or(std::string_view()));
  for (const Rule& rule : kRules) {
    if (matches(rule, name, type)) return rule.label;
  }
  return labels::other;
}

}  // namespace korvane::opc

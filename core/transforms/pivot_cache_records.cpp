#include "transforms/pivot_cache_records.h"

#include "opc/category.h"
#include "opc/part_names.h"
#include "support/text.h"
#include "transforms/reductions.h"
#include "xml_edit/xml_edit.h"

namespace korvane::transforms {

namespace pivot_cache_records {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool holds_white_space(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text::white_space_length(text, i)) return true;
  }
  return false;
}

// Whether the occurrence at `at` is a tag's name: directly after '<', or
// after a prefix that directly follows '<'.
bool names_a_tag(std::string_view text, std::size_t at) {
  if (at == 0) return false;
  if (text[at - 1] == '<') return true;
  if (text[at - 1] != ':') return false;
  const std::size_t open = text.rfind('<', at - 1);
  return open != npos && !holds_white_space(text.substr(open + 1, at - open - 1));
}

bool ends_a_name(std::string_view text, std::size_t pos) {
  return pos < text.size() && (text[pos] == '>' || text[pos] == '/' || text::white_space_length(text, pos));
}

// The span of the first matching tag at or after `from`.
std::optional<Span> find_tag(std::string_view text, std::string_view name, std::size_t from) {
  if (name.empty()) return std::nullopt;
  for (;;) {
    const std::size_t at = text.find(name, from);
    if (at == npos) return std::nullopt;
    from = at + name.size();
    if (!names_a_tag(text, at) || !ends_a_name(text, from)) continue;
    const std::size_t open = text.rfind('<', at - 1);
    const std::size_t close = text.find('>', from);
    if (close == npos) return std::nullopt;
    return Span{open, close + 1};
  }
}

std::string_view slice(std::string_view text, Span span) { return text.substr(span.start, span.end - span.start); }

}  // namespace

std::optional<std::string_view> find_element(std::string_view text, std::string_view name) {
  const auto span = find_tag(text, name, 0);
  if (!span) return std::nullopt;
  return slice(text, *span);
}

std::optional<std::string_view> attribute(std::string_view tag, std::string_view name) {
  return xml_edit::raw_attribute(tag, name);
}

std::set<std::string> attribute_values(std::string_view text, std::string_view element, std::string_view name) {
  std::set<std::string> values;
  std::size_t from = 0;
  while (const auto span = find_tag(text, element, from)) {
    if (const auto value = attribute(slice(text, *span), name)) values.emplace(*value);
    from = span->end;
  }
  return values;
}

const Member* records_member(const std::vector<Member>& members, std::string_view name) {
  for (const Member& member : members) {
    if (member.category == opc::labels::pivot_cache_records && text::equals_ignore_ascii_case(member.name, name)) {
      return &member;
    }
  }
  return nullptr;
}

}  // namespace pivot_cache_records

namespace {

using namespace pivot_cache_records;

// A held part as UTF-8 text; nothing when it is missing or not UTF-8.
std::optional<std::string_view> held_text(const PartMap& parts, std::string_view name) {
  const auto found = parts.find(text::ascii_lowercase(name));
  if (found == parts.end() || !text::is_valid_utf8(found->second)) return std::nullopt;
  return std::string_view(found->second);
}

// The names a cache source in this workbook may use.
struct WorkbookNames {
  std::set<std::string> sheets;
  std::set<std::string> sources;  // defined names and table names
};

WorkbookNames workbook_names(const PlanContext& context) {
  const std::string_view workbook = held_text(context.parts, context.source.workbook_part).value_or("");
  WorkbookNames names{attribute_values(workbook, "sheet", "name"), attribute_values(workbook, "definedName", "name")};
  for (const auto& [name, bytes] : context.parts) {
    if (!name.starts_with("xl/tables/") || !text::is_valid_utf8(bytes)) continue;
    names.sources.merge(attribute_values(bytes, "table", "displayName"));
  }
  return names;
}

// Whether the cache's source is a range, a defined name or a table of this workbook.
bool sourced_in_this_workbook(std::string_view definition, const WorkbookNames& names) {
  const auto cache_source = find_element(definition, "cacheSource");
  if (!cache_source || attribute(*cache_source, "type") != "worksheet") return false;
  const auto source = find_element(definition, "worksheetSource");
  // A relationship id on the source means it lies in another workbook.
  if (!source || source->find(":id=") != npos) return false;
  if (const auto sheet = attribute(*source, "sheet")) return names.sheets.contains(std::string(*sheet));
  const auto name = attribute(*source, "name");
  return name && names.sources.contains(std::string(*name));
}

bool is_attribute_name(std::string_view name) {
  for (std::size_t pos = 0; pos < name.size();) {
    const auto code_point = text::decode_utf8(name, pos);
    if (!code_point) return false;
    if (*code_point != ':' && *code_point != '_' && !text::is_letter_or_digit(*code_point)) return false;
  }
  return true;
}

// The name of the root's relationship id attribute (such as r:id), as written.
std::optional<std::string_view> relationship_id_attribute(std::string_view root) {
  for (std::size_t at = root.find(":id="); at != npos; at = root.find(":id=", at + 4)) {
    std::size_t start = 0;
    for (std::size_t pos = 0; pos < at;) {
      const std::size_t length = text::white_space_length(root, pos);
      pos += length ? length : 1;
      if (length) start = pos;
    }
    const std::string_view candidate = root.substr(start, at + 3 - start);
    if (is_attribute_name(candidate)) return candidate;
  }
  return std::nullopt;
}

// "xl/pivotcache/_rels/pivotcachedefinition1.xml.rels" for the lower-cased definition name.
std::optional<std::string> relationships_part_of(std::string_view definition_name) {
  const std::string lowered = text::ascii_lowercase(definition_name);
  const std::size_t slash = lowered.rfind('/');
  if (slash == npos) return std::nullopt;
  return lowered.substr(0, slash) + "/_rels/" + lowered.substr(slash + 1) + ".rels";
}

// The target of the first Relationship whose Id is `id`, resolved against
// `source`; nothing when there is none or it does not resolve.
std::optional<std::string> resolved_target(std::string_view rels, std::string_view source, std::string_view id) {
  std::size_t from = 0;
  while (const auto span = find_tag(rels, "Relationship", from)) {
    from = span->end;
    const std::string_view tag = slice(rels, *span);
    if (attribute(tag, "Id") != id) continue;
    const auto target = attribute(tag, "Target");
    if (!target) return std::nullopt;
    auto resolved = opc::resolve(source, *target);
    if (!resolved.ok()) return std::nullopt;
    return std::move(resolved).value();
  }
  return std::nullopt;
}

// The records member of a definition whose cache this workbook can rebuild,
// and the name of the definition's relationship id attribute.
struct Rebuildable {
  const Member* records;
  std::string_view id_attribute;
};

std::optional<Rebuildable> rebuildable(const PlanContext& context, const Member& definition_member,
                                       std::string_view definition, const WorkbookNames& names) {
  if (!sourced_in_this_workbook(definition, names)) return std::nullopt;
  const auto root = find_element(definition, "pivotCacheDefinition");
  if (!root) return std::nullopt;
  const auto id_attribute = relationship_id_attribute(*root);
  if (!id_attribute) return std::nullopt;
  const std::string_view id = attribute(*root, *id_attribute).value_or("");
  const auto rels_name = relationships_part_of(definition_member.name);
  if (!rels_name) return std::nullopt;
  const auto rels = held_text(context.parts, *rels_name);
  const auto source = opc::source_for_rels(*rels_name);
  if (!rels || !source.ok()) return std::nullopt;
  const auto target = resolved_target(*rels, *source, id);
  if (!target) return std::nullopt;
  const Member* records = records_member(context.source.members, *target);
  if (!records) return std::nullopt;
  return Rebuildable{records, *id_attribute};
}

void append_edits(std::vector<Edit>& edits, const std::string& definition, const Rebuildable& found) {
  const std::string& records = found.records->name;
  edits.push_back({records, Edit::RemovePart{}});
  edits.push_back({records, Edit::RemoveContentTypeOverride{}});
  edits.push_back({records, Edit::RemoveRelationshipsTo{}});
  // Rebuild on open instead of expecting saved records.
  edits.push_back({definition, Edit::SetRootAttribute{"saveData", "0"}});
  edits.push_back({definition, Edit::SetRootAttribute{"refreshOnLoad", "1"}});
  edits.push_back({definition, Edit::RemoveRootAttribute{std::string(found.id_attribute)}});
  edits.push_back({definition, Edit::RemoveRootAttribute{"recordCount"}});
}

}  // namespace

// Never fails: whatever is missing or unreadable only leaves that cache alone.
Result<std::vector<Edit>> PivotCacheRecords::plan(const PlanContext& context) const {
  std::vector<Edit> edits;
  const WorkbookNames names = workbook_names(context);
  for (const Member& member : context.source.members) {
    if (member.is_dir || member.category != opc::labels::pivot_cache_definition) continue;
    const auto definition = held_text(context.parts, member.name);
    if (!definition) continue;
    if (const auto found = rebuildable(context, member, *definition, names)) append_edits(edits, member.name, *found);
  }
  return edits;
}

}  // namespace korvane::transforms

#include "transforms/pivot_cache_records.h"

#include "opc/category.h"
#include "opc/part_names.h"
#include "support/text.h"
#include "transforms/part_removal.h"
#include "transforms/reductions.h"
#include "xml_edit/xml_edit.h"
#include "xml_edit/xml_tags.h"

namespace korvane::transforms {

namespace pivot_cache_records {

using xml_edit::Tag;
using xml_edit::TagReader;

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Calls `on_tag` with each start and empty-element tag of the text whose
// local name is `name`, walking the tags without a list of them. False when
// the text does not tokenize or holds more than the tokenizer's cap of such
// tags: what `on_tag` saw is then not to be used.
template <typename OnTag>
bool each_start_tag_named(std::string_view text, std::string_view name, OnTag on_tag) {
  TagReader reader(text);
  std::size_t count = 0;
  for (;;) {
    auto tag = reader.next();
    if (!tag.ok()) return false;
    if (!tag->has_value()) return true;
    if ((*tag)->closing || (*tag)->local_name() != name) continue;
    if (++count > xml_edit::kMaxTags) return false;
    on_tag(**tag);
  }
}

}  // namespace

std::optional<std::string_view> find_element(std::string_view text, std::string_view name) {
  std::optional<std::string_view> first;
  const bool read = each_start_tag_named(text, name, [&](const Tag& tag) {
    if (!first) first = tag.text_in(text);
  });
  return read ? first : std::nullopt;
}

std::optional<std::string_view> attribute(std::string_view tag, std::string_view name) {
  return xml_edit::raw_attribute(tag, name);
}

std::set<std::string> attribute_values(std::string_view text, std::string_view element, std::string_view name,
                                       const std::function<bool(std::string_view)>& wanted) {
  std::set<std::string> values;
  const bool read = each_start_tag_named(text, element, [&](const Tag& tag) {
    const auto value = attribute(tag.text_in(text), name);
    if (value && (!wanted || wanted(*value))) values.emplace(*value);
  });
  return read ? values : std::set<std::string>();
}

namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// One side of an A1 reference: a cell ($A$1), a whole column ($A) or a
// whole row ($1); the kind is 'c', 'C' or 'R', 0 when it is none of them.
char reference_kind(std::string_view text) {
  std::size_t pos = 0;
  // A '$' and at most `most` characters that `accepts`; nothing taken when
  // no such character follows.
  auto take = [&](bool (*accepts)(char), std::size_t most) {
    const std::size_t from = pos;
    if (pos < text.size() && text[pos] == '$') ++pos;
    std::size_t count = 0;
    while (pos < text.size() && count < most && accepts(text[pos])) ++pos, ++count;
    if (count == 0) pos = from;
    return count;
  };
  const std::size_t letters = take(is_ascii_letter, 3);
  const std::size_t digits = take(is_ascii_digit, 7);
  if (pos != text.size()) return 0;
  if (letters && digits) return 'c';
  if (letters) return 'C';
  return digits ? 'R' : 0;
}

bool is_area(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == npos) return reference_kind(text) == 'c';
  const char first = reference_kind(text.substr(0, colon));
  return first != 0 && first == reference_kind(text.substr(colon + 1));
}

// The sheet name before the '!' of a reference, quotes resolved; nothing
// when it is not one plain sheet name.
std::optional<std::string> sheet_of(std::string_view text) {
  if (!text.starts_with('\'')) {
    if (text.empty() || text.find_first_of("[]'\":,;()!* \t") != npos) return std::nullopt;
    return std::string(text);
  }
  std::string name;
  for (std::size_t pos = 1; pos < text.size(); ++pos) {
    if (text[pos] != '\'') {
      name.push_back(text[pos]);
    } else if (pos + 1 < text.size() && text[pos + 1] == '\'') {
      name.push_back('\'');
      ++pos;
    } else {
      return pos + 1 == text.size() && !name.empty() ? std::optional<std::string>(name) : std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> sheet_named_in(std::string_view formula) {
  const std::string_view text = text::trim_white_space(formula);
  const std::size_t bang = text.rfind('!');
  if (bang == npos) return std::nullopt;
  return sheet_of(text.substr(0, bang));
}

bool is_range_in(std::string_view formula, const std::set<std::string>& sheets) {
  const std::string_view text = text::trim_white_space(formula);
  const std::size_t bang = text.rfind('!');
  if (bang == npos) return false;
  const auto sheet = sheet_of(text.substr(0, bang));
  return sheet && sheets.contains(*sheet) && is_area(text.substr(bang + 1));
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

// The names a cache source in this workbook may use: only those that some
// cache's source names are kept, so a workbook part of millions of sheet
// tags costs no set of them.
struct WorkbookNames {
  std::set<std::string> sheets;   // raw sheet names
  std::set<std::string> sources;  // defined names of ranges here, and table names
};

// Calls `on_definition` with the name and the formula (raw) of every
// definition of a defined name in `wanted` in the workbook part (named
// `part`); false when the part does not read as tags, and what was seen is
// then not to be used.
template <typename OnDefinition>
bool each_wanted_definition(std::string_view workbook, std::string_view part,
                            const std::set<std::string, std::less<>>& wanted, OnDefinition on_definition) {
  // Walked tag by tag once the whole part is known to tokenize: a part of
  // millions of tags costs no list.
  if (!xml_edit::check_tags(workbook, part).ok()) return false;
  TagReader reader(workbook);
  while (const auto tag = *reader.next()) {
    if (tag->closing || tag->local_name() != "definedName") continue;
    const auto name = attribute(tag->text_in(workbook), "name");
    if (!name) continue;
    const bool is_wanted = wanted.contains(*name);
    std::optional<Tag> close;
    for (std::size_t depth = tag->empty ? 0 : 1; depth > 0;) {
      close = *reader.next();
      if (!close) return false;
      if (close->name == tag->name && !close->empty) depth = close->closing ? depth - 1 : depth + 1;
    }
    if (!is_wanted) continue;
    on_definition(*name, close ? workbook.substr(tag->end, close->start - tag->end) : std::string_view());
  }
  return true;
}

// The raw names of the defined names that point at a range of this
// workbook (`sheets`: its decoded sheet names, those at least that the
// definitions name). A name defined more than once (for several sheets)
// counts only when every definition does; one that points into another
// workbook ("[1]"), at a deleted range ("#REF!") or at anything but a plain
// range never counts.
std::set<std::string> range_names(std::string_view workbook, std::string_view part,
                                  const std::set<std::string>& sheets,
                                  const std::set<std::string, std::less<>>& wanted) {
  std::set<std::string> good;
  std::set<std::string> bad;
  const auto judge = [&](std::string_view name, std::string_view formula) {
    (is_range_in(xml_edit::decode(formula), sheets) ? good : bad).emplace(name);
  };
  const bool read = each_wanted_definition(workbook, part, wanted, judge);
  if (!read) return {};
  for (const std::string& name : bad) good.erase(name);
  return good;
}

// The decoded sheet names that the definitions of the wanted names name.
std::set<std::string> sheets_of_definitions(std::string_view workbook, std::string_view part,
                                            const std::set<std::string, std::less<>>& wanted) {
  std::set<std::string> sheets;
  each_wanted_definition(workbook, part, wanted, [&](std::string_view, std::string_view formula) {
    if (auto sheet = sheet_named_in(xml_edit::decode(formula))) sheets.insert(std::move(*sheet));
  });
  return sheets;
}

// The names and the sheets that the caches' sources name: only these are
// looked up, so only these are kept.
struct SourceNames {
  std::set<std::string, std::less<>> names;
  std::set<std::string, std::less<>> sheets;  // raw
};

SourceNames source_names(const PlanContext& context) {
  SourceNames wanted;
  for (const Member& member : context.source.members) {
    if (member.is_dir || member.category != opc::labels::pivot_cache_definition) continue;
    const auto definition = held_text(context.parts, member.name);
    const auto source = definition ? find_element(*definition, "worksheetSource") : std::nullopt;
    if (!source) continue;
    if (const auto name = attribute(*source, "name")) wanted.names.emplace(*name);
    if (const auto sheet = attribute(*source, "sheet")) wanted.sheets.emplace(*sheet);
  }
  return wanted;
}

WorkbookNames workbook_names(const PlanContext& context) {
  const std::string_view workbook = held_text(context.parts, context.source.workbook_part).value_or("");
  const SourceNames wanted = source_names(context);
  const std::string& part = context.source.workbook_part;
  const std::set<std::string> formula_sheets = sheets_of_definitions(workbook, part, wanted.names);
  WorkbookNames names;
  names.sheets = attribute_values(workbook, "sheet", "name", [&](std::string_view sheet) {
    return wanted.sheets.contains(sheet) || formula_sheets.contains(xml_edit::decode(sheet));
  });
  std::set<std::string> decoded_sheets;
  for (const std::string& sheet : names.sheets) decoded_sheets.insert(xml_edit::decode(sheet));
  names.sources = range_names(workbook, part, decoded_sheets, wanted.names);
  for (const auto& [name, bytes] : context.parts) {
    if (!name.starts_with("xl/tables/") || !text::is_valid_utf8(bytes)) continue;
    for (std::string table : attribute_values(bytes, "table", "displayName")) {
      if (wanted.names.contains(table)) names.sources.insert(std::move(table));
    }
  }
  return names;
}

// Whether the cache's source is a range, a named range or a table of this workbook.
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
  if (lowered.find('/') == npos) return std::nullopt;
  return opc::relationships_part_of(lowered);
}

// The target of the first Relationship whose Id is `id`, resolved against
// `source`; nothing when there is none or it does not resolve.
std::optional<std::string> resolved_target(std::string_view rels, std::string_view source, std::string_view id) {
  std::optional<std::string_view> first;
  const bool read = each_start_tag_named(rels, "Relationship", [&](const Tag& relationship) {
    const std::string_view tag = relationship.text_in(rels);
    if (!first && attribute(tag, "Id") == id) first = tag;
  });
  if (!read || !first) return std::nullopt;
  const auto target = attribute(*first, "Target");
  if (!target) return std::nullopt;
  auto resolved = opc::resolve(source, xml_edit::decode(*target));
  if (!resolved.ok()) return std::nullopt;
  return std::move(resolved).value();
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
  append_part_removal(edits, records);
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
  // Gathered only for a workbook with a cache to judge: the names of a
  // large workbook part are not read for nothing.
  std::optional<WorkbookNames> names;
  for (const Member& member : context.source.members) {
    if (member.is_dir || member.category != opc::labels::pivot_cache_definition) continue;
    const auto definition = held_text(context.parts, member.name);
    if (!definition) continue;
    if (!names) names = workbook_names(context);
    if (const auto found = rebuildable(context, member, *definition, *names)) append_edits(edits, member.name, *found);
  }
  return edits;
}

}  // namespace korvane::transforms

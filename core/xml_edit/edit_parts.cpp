#include "xml_edit/edit_parts.h"

#include <optional>

#include "opc/part_names.h"
#include "support/text.h"
#include "xml_edit/has_relationship.h"
#include "xml_edit/xml_edit.h"

namespace korvane {

namespace {

constexpr std::string_view kContentTypes = "[Content_Types].xml";

// The working state of one call.
class PartEditor {
 public:
  PartEditor(const zip::ZipReader& archive, const std::vector<Member>& members, const PartMap& parts,
             std::uint64_t limit)
      : archive_(archive), parts_(parts), limit_(limit) {
    for (const Member& member : members) index_[text::ascii_lowercase(member.name)] = member.name;
  }

  void remove_parts(const std::vector<Edit>& edits);
  Status apply(const Edit& edit);
  EditedParts finish();

 private:
  // The stored name an edit works on; nothing when the part is absent or removed.
  std::optional<std::string> resolve(const std::string& part) const;
  // The part's current bytes; nothing when the archive cannot give it.
  Result<std::optional<std::string>> current_bytes(const std::string& stored_name) const;

  Status remove_content_type_override(const Edit& edit);
  Status remove_relationships_to(const std::string& target);
  Status remove_relationships_in(const std::string& rels_name, const std::string& target);
  Status set_root_attribute(const std::string& name, const Edit::SetRootAttribute& action);
  Status remove_root_attribute(const std::string& name, const Edit::RemoveRootAttribute& action);
  Status replace(const std::string& name, const Edit::Replace& action);
  Status strip(const std::string& name, const Edit::StripElement& action);

  const zip::ZipReader& archive_;
  const PartMap& parts_;
  std::uint64_t limit_;
  std::map<std::string, std::string> index_;  // lower-cased name to stored name
  EditedParts result_;
};

std::optional<std::string> PartEditor::resolve(const std::string& part) const {
  const auto found = index_.find(text::ascii_lowercase(part));
  if (found == index_.end() || result_.removed.contains(found->second)) return std::nullopt;
  return found->second;
}

Result<std::optional<std::string>> PartEditor::current_bytes(const std::string& stored_name) const {
  if (const auto replaced = result_.replaced.find(stored_name); replaced != result_.replaced.end()) {
    return std::optional<std::string>(replaced->second);
  }
  if (const auto held = parts_.find(text::ascii_lowercase(stored_name)); held != parts_.end()) {
    return std::optional<std::string>(held->second);
  }
  const auto index = archive_.find(stored_name);
  if (!index) return std::optional<std::string>();
  if (archive_.info(*index).size > limit_) {
    return Error::resource_limit("part too large to edit in memory: " + stored_name);
  }
  auto stream = archive_.member(*index);
  if (!stream) return std::optional<std::string>();
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(archive_.info(*index).size));
  char buffer[65536];
  for (;;) {
    auto count = stream->read(buffer);
    if (!count) return Error::io(count.take_error());
    if (*count == 0) break;
    bytes.append(buffer, *count);
  }
  return std::optional<std::string>(std::move(bytes));
}

void PartEditor::remove_parts(const std::vector<Edit>& edits) {
  for (const Edit& edit : edits) {
    if (std::holds_alternative<Edit::RemovePart>(edit.action)) result_.removed.insert(edit.part);
  }
  // Each removed part takes its own relationships part with it (one level).
  const std::set<std::string> removed = result_.removed;
  for (const std::string& name : removed) {
    const std::string lower = text::ascii_lowercase(name);
    const std::size_t slash = lower.rfind('/');
    const std::string rels = slash == std::string::npos
                                 ? "_rels/" + lower + ".rels"
                                 : lower.substr(0, slash) + "/_rels/" + lower.substr(slash + 1) + ".rels";
    if (const auto found = index_.find(rels); found != index_.end()) result_.removed.insert(found->second);
  }
}

Status PartEditor::apply(const Edit& edit) {
  if (std::holds_alternative<Edit::RemovePart>(edit.action)) return {};
  if (std::holds_alternative<Edit::RemoveContentTypeOverride>(edit.action)) {
    return remove_content_type_override(edit);
  }
  if (std::holds_alternative<Edit::RemoveRelationshipsTo>(edit.action)) return remove_relationships_to(edit.part);
  const auto name = resolve(edit.part);
  if (!name) return {};
  if (const auto* set = std::get_if<Edit::SetRootAttribute>(&edit.action)) return set_root_attribute(*name, *set);
  if (const auto* remove = std::get_if<Edit::RemoveRootAttribute>(&edit.action)) {
    return remove_root_attribute(*name, *remove);
  }
  if (const auto* replacement = std::get_if<Edit::Replace>(&edit.action)) return replace(*name, *replacement);
  if (const auto* element = std::get_if<Edit::StripElement>(&edit.action)) return strip(*name, *element);
  const auto& sheet = std::get<Edit::Sheet>(edit.action);
  result_.sheet_ops[*name].merge(sheet.op);
  return {};
}

Status PartEditor::remove_content_type_override(const Edit& edit) {
  const std::string name(kContentTypes);
  KORVANE_ASSIGN_OR_RETURN(const auto bytes, current_bytes(name));
  if (!bytes) return {};
  KORVANE_ASSIGN_OR_RETURN(auto edited, xml_edit::remove_content_type_override(*bytes, edit.part));
  if (edited) result_.replaced[name] = std::move(*edited);
  return {};
}

Status PartEditor::remove_relationships_to(const std::string& target) {
  std::vector<std::string> rels_parts;
  for (const auto& [lower, stored] : index_) {
    if (lower.ends_with(".rels")) rels_parts.push_back(stored);
  }
  for (const std::string& rels_name : rels_parts) {
    if (result_.removed.contains(rels_name)) continue;
    KORVANE_TRY(remove_relationships_in(rels_name, target));
  }
  return {};
}

// Cuts every internal relationship of one relationships part that points at
// `target`; external relationships always stay.
Status PartEditor::remove_relationships_in(const std::string& rels_name, const std::string& target) {
  KORVANE_ASSIGN_OR_RETURN(const auto bytes, current_bytes(rels_name));
  if (!bytes) return {};
  const auto source = opc::source_for_rels(text::ascii_lowercase(rels_name));
  if (!source) return {};
  if (!text::is_valid_utf8(*bytes)) return Error::invalid_package("package metadata part is not valid UTF-8");
  std::vector<Span> spans;
  KORVANE_TRY(xml_edit::scan_elements(*bytes, "Relationship", [&](const xml_edit::ScannedElement& element) {
    const auto raw_target = xml_edit::raw_attribute(element.start_tag, "Target");
    if (!raw_target) return;
    const auto resolved = opc::resolve(*source, xml_edit::decode(*raw_target));
    if (!resolved || !text::equals_ignore_ascii_case(*resolved, target)) return;
    const auto mode = xml_edit::raw_attribute(element.start_tag, "TargetMode");
    if (mode && text::equals_ignore_ascii_case(xml_edit::decode(*mode), "External")) return;
    spans.push_back(element.span);
  }));
  if (!spans.empty()) result_.replaced[rels_name] = xml_edit::cut(*bytes, spans);
  return {};
}

Status PartEditor::set_root_attribute(const std::string& name, const Edit::SetRootAttribute& action) {
  KORVANE_ASSIGN_OR_RETURN(const auto bytes, current_bytes(name));
  if (!bytes) return {};
  KORVANE_ASSIGN_OR_RETURN(auto edited, xml_edit::set_root_attribute(*bytes, action.name, action.value));
  result_.replaced[name] = std::move(edited);
  return {};
}

Status PartEditor::remove_root_attribute(const std::string& name, const Edit::RemoveRootAttribute& action) {
  KORVANE_ASSIGN_OR_RETURN(const auto bytes, current_bytes(name));
  if (!bytes) return {};
  KORVANE_ASSIGN_OR_RETURN(auto edited, xml_edit::remove_root_attribute(*bytes, action.name));
  if (edited) result_.replaced[name] = std::move(*edited);
  return {};
}

Status PartEditor::replace(const std::string& name, const Edit::Replace& action) {
  if (result_.sheet_ops.contains(name)) return {};
  if (result_.replaced.contains(name)) {
    return Error::invalid_package("two reductions edited the same part: " + name);
  }
  result_.replaced[name] = action.bytes;
  return {};
}

Status PartEditor::strip(const std::string& name, const Edit::StripElement& action) {
  const auto [entry, inserted] = result_.strip.try_emplace(name, action.element);
  if (!inserted && entry->second != action.element) {
    return Error::invalid_package("two reductions edited the same part: " + name);
  }
  return {};
}

EditedParts PartEditor::finish() {
  for (std::string& name : emptied_relationship_parts(result_.replaced)) result_.removed.insert(std::move(name));
  for (const std::string& name : result_.removed) {
    result_.replaced.erase(name);
    result_.sheet_ops.erase(name);
    result_.strip.erase(name);
  }
  return std::move(result_);
}

}  // namespace

std::vector<std::string> emptied_relationship_parts(const std::map<std::string, std::string>& replaced) {
  std::vector<std::string> emptied;
  for (const auto& [name, bytes] : replaced) {
    if (!text::ends_with_ignore_ascii_case(name, ".rels")) continue;
    if (!text::is_valid_utf8(bytes) || !engine::has_relationship(bytes)) emptied.push_back(name);
  }
  return emptied;
}

Result<EditedParts> edit_parts(const zip::ZipReader& archive, const std::vector<Member>& members,
                               const PartMap& parts, const std::vector<Edit>& edits, std::uint64_t limit) {
  PartEditor editor(archive, members, parts, limit);
  editor.remove_parts(edits);
  for (const Edit& edit : edits) KORVANE_TRY(editor.apply(edit));
  return editor.finish();
}

}  // namespace korvane

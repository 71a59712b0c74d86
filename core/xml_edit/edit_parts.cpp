#include "xml_edit/edit_parts.h"

#include <functional>
#include <optional>

#include "opc/checked_member.h"
#include "opc/part_names.h"
#include "support/text.h"
#include "xml_edit/has_relationship.h"
#include "xml_edit/xml_edit.h"

namespace korvane {

namespace {

constexpr std::string_view kContentTypes = "[Content_Types].xml";

// What the edits say of a source member that no longer matches the strict read.
constexpr opc::MemberChangeTexts kEditedChange{"source changed while its parts were edited"};

Error source_changed(const std::string& name) {
  return Error::verification(std::string(kEditedChange.changed) + ": " + text::excerpt(name));
}

// The working state of one call.
class PartEditor {
 public:
  PartEditor(const zip::ZipReader& archive, const std::vector<Member>& members, const PartMap& parts,
             std::uint64_t limit)
      : archive_(archive), parts_(parts), limit_(limit) {
    for (const Member& member : members) {
      index_[text::ascii_lowercase(member.name)] = member.name;
      recorded_.emplace(member.name, &member);
    }
  }

  void remove_parts(const std::vector<Edit>& edits);
  Status apply(Edit& edit);
  Result<EditedParts> finish();

 private:
  // The stored name an edit works on; nothing when the part is absent or removed.
  std::optional<std::string> resolve(const std::string& part) const;
  // The part's current bytes; nothing when the package has no such member.
  Result<std::optional<std::string>> current_bytes(const std::string& stored_name) const;
  // A member's bytes read from the archive, proven to be those the strict
  // read counted and hashed.
  Result<std::string> read_recorded(const Member& recorded) const;

  // One overload for each kind of edit; `part` is the name the planner found.
  Status apply(const std::string& part, const Edit::RemovePart& action);
  Status apply(const std::string& part, const Edit::RemoveContentTypeOverride& action);
  Status apply(const std::string& part, const Edit::RemoveRelationshipsTo& action);
  Status apply(const std::string& part, const Edit::SetRootAttribute& action);
  Status apply(const std::string& part, const Edit::RemoveRootAttribute& action);
  Status apply(const std::string& part, Edit::Replace& action);
  Status apply(const std::string& part, const Edit::StripElement& action);
  Status apply(const std::string& part, const Edit::Sheet& action);
  // Runs `edit` on the stored name of `part`; nothing when the part is absent or removed.
  Status on_stored(const std::string& part, const std::function<Status(const std::string&)>& edit);

  Status remove_content_type_override(const std::string& part);
  Status remove_relationships_to_unlinked();
  Status remove_relationships_in(const std::string& rels_name);
  Status set_root_attribute(const std::string& name, const Edit::SetRootAttribute& action);
  Status remove_root_attribute(const std::string& name, const Edit::RemoveRootAttribute& action);
  Status replace(const std::string& name, Edit::Replace& action);
  Status strip(const std::string& name, const Edit::StripElement& action);

  const zip::ZipReader& archive_;
  const PartMap& parts_;
  std::uint64_t limit_;
  std::map<std::string, std::string> index_;      // lower-cased name to stored name
  std::map<std::string, const Member*> recorded_;  // stored name to the strict read's record
  // Lower-cased targets whose relationships go. They are cut in one pass
  // over the relationships parts when the other edits are done: no other
  // edit reads a relationships part, and one pass per target would read
  // every relationships part once per removed part.
  std::set<std::string> unlinked_;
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
  const auto recorded = recorded_.find(stored_name);
  if (recorded == recorded_.end()) return std::optional<std::string>();
  KORVANE_ASSIGN_OR_RETURN(std::string bytes, read_recorded(*recorded->second));
  return std::optional<std::string>(std::move(bytes));
}

Result<std::string> PartEditor::read_recorded(const Member& recorded) const {
  const std::string& name = recorded.name;
  const auto index = archive_.find(name);
  if (!index) return source_changed(name);
  const std::uint64_t declared = archive_.info(*index).size;
  if (declared > limit_ || recorded.size > limit_) {
    return Error::resource_limit("part too large to edit in memory: " + text::excerpt(name));
  }
  if (declared != recorded.size) return source_changed(name);
  auto stream = archive_.member(*index);
  if (!stream) return Error::zip(stream.take_error());
  // A member that grew is seen without holding what it grew by.
  return opc::read_checked_member(*stream, recorded, kEditedChange);
}

void PartEditor::remove_parts(const std::vector<Edit>& edits) {
  for (const Edit& edit : edits) {
    if (std::holds_alternative<Edit::RemovePart>(edit.action)) result_.removed.insert(edit.part);
  }
  // Each removed part takes its own relationships part with it (one level).
  const std::set<std::string> removed = result_.removed;
  for (const std::string& name : removed) {
    const std::string rels = opc::relationships_part_of(text::ascii_lowercase(name));
    if (const auto found = index_.find(rels); found != index_.end()) result_.removed.insert(found->second);
  }
}

Status PartEditor::apply(Edit& edit) {
  // A kind of edit without its overload below does not compile.
  return std::visit([&](auto& action) { return apply(edit.part, action); }, edit.action);
}

// Removals are gathered beforehand, by remove_parts.
Status PartEditor::apply(const std::string&, const Edit::RemovePart&) { return {}; }

Status PartEditor::apply(const std::string& part, const Edit::RemoveContentTypeOverride&) {
  return remove_content_type_override(part);
}

Status PartEditor::apply(const std::string& part, const Edit::RemoveRelationshipsTo&) {
  unlinked_.insert(text::ascii_lowercase(part));
  return {};
}

Status PartEditor::apply(const std::string& part, const Edit::SetRootAttribute& action) {
  return on_stored(part, [&](const std::string& name) { return set_root_attribute(name, action); });
}

Status PartEditor::apply(const std::string& part, const Edit::RemoveRootAttribute& action) {
  return on_stored(part, [&](const std::string& name) { return remove_root_attribute(name, action); });
}

Status PartEditor::apply(const std::string& part, Edit::Replace& action) {
  return on_stored(part, [&](const std::string& name) { return replace(name, action); });
}

Status PartEditor::apply(const std::string& part, const Edit::StripElement& action) {
  return on_stored(part, [&](const std::string& name) { return strip(name, action); });
}

Status PartEditor::apply(const std::string& part, const Edit::Sheet& action) {
  return on_stored(part, [&](const std::string& name) {
    result_.sheet_ops[name].merge(action.op);
    return Status();
  });
}

Status PartEditor::on_stored(const std::string& part, const std::function<Status(const std::string&)>& edit) {
  const auto name = resolve(part);
  if (!name) return {};
  return edit(*name);
}

Status PartEditor::remove_content_type_override(const std::string& part) {
  const std::string name(kContentTypes);
  KORVANE_ASSIGN_OR_RETURN(const auto bytes, current_bytes(name));
  if (!bytes) return {};
  KORVANE_ASSIGN_OR_RETURN(auto edited, xml_edit::remove_content_type_override(*bytes, part));
  if (edited) result_.replaced[name] = std::move(*edited);
  return {};
}

Status PartEditor::remove_relationships_to_unlinked() {
  if (unlinked_.empty()) return {};
  for (const auto& [lower, stored] : index_) {
    if (!lower.ends_with(".rels") || result_.removed.contains(stored)) continue;
    KORVANE_TRY(remove_relationships_in(stored));
  }
  return {};
}

// Cuts every internal relationship of one relationships part that points at
// an unlinked target; external relationships always stay.
Status PartEditor::remove_relationships_in(const std::string& rels_name) {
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
    if (!resolved || !unlinked_.contains(text::ascii_lowercase(*resolved))) return;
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

Status PartEditor::replace(const std::string& name, Edit::Replace& action) {
  if (result_.sheet_ops.contains(name)) return {};
  if (result_.replaced.contains(name)) {
    return Error::invalid_package("two reductions edited the same part: " + text::excerpt(name));
  }
  // Moved, not copied: a large part is not held twice.
  result_.replaced[name] = std::move(action.bytes);
  return {};
}

Status PartEditor::strip(const std::string& name, const Edit::StripElement& action) {
  const auto [entry, inserted] = result_.strip.try_emplace(name, action.element);
  if (!inserted && entry->second != action.element) {
    return Error::invalid_package("two reductions edited the same part: " + text::excerpt(name));
  }
  return {};
}

Result<EditedParts> PartEditor::finish() {
  KORVANE_TRY(remove_relationships_to_unlinked());
  for (std::string& name : emptied_relationship_parts(result_.replaced)) result_.removed.insert(std::move(name));
  // A relationships part may have an Override of its own (LibreOffice writes
  // one for each); it must not outlive the part.
  for (const std::string& name : result_.removed) {
    if (!text::ends_with_ignore_ascii_case(name, ".rels")) continue;
    KORVANE_TRY(remove_content_type_override(name));
  }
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
    if (!text::is_valid_utf8(bytes) || !xml_edit::has_relationship(bytes)) emptied.push_back(name);
  }
  return emptied;
}

Result<EditedParts> edit_parts(const zip::ZipReader& archive, const std::vector<Member>& members,
                               const PartMap& parts, std::vector<Edit> edits, std::uint64_t limit) {
  PartEditor editor(archive, members, parts, limit);
  editor.remove_parts(edits);
  for (Edit& edit : edits) KORVANE_TRY(editor.apply(edit));
  return editor.finish();
}

}  // namespace korvane

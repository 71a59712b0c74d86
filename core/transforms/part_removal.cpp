/*
 * Builds part-removal edits: for each removed part, its removal, then the removal of its
 * content-type override, then the removal of relationships to it.
 */
#include "transforms/part_removal.h"

#include "support/text.h"

namespace korvane::transforms {

void append_part_removal(std::vector<Edit>& edits, const std::string& part) {
  edits.push_back({part, Edit::RemovePart{}});
  edits.push_back({part, Edit::RemoveContentTypeOverride{}});
  edits.push_back({part, Edit::RemoveRelationshipsTo{}});
}

std::vector<Edit> remove_parts_where(const std::vector<Member>& members,
                                     const std::function<bool(std::string_view lower_name)>& selects) {
  std::vector<Edit> edits;
  for (const Member& member : members) {
    if (member.is_dir || member.name.empty()) continue;
    // The selector sees a lower-cased copy, while the edits keep the name as written.
    if (!selects(text::ascii_lowercase(member.name))) continue;
    append_part_removal(edits, member.name);
  }
  return edits;
}

}  // namespace korvane::transforms

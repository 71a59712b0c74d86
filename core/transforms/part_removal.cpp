#include "transforms/part_removal.h"

#include "support/text.h"

namespace korvane::transforms {

std::vector<Edit> remove_parts_where(const std::vector<Member>& members,
                                     const std::function<bool(std::string_view lower_name)>& selects) {
  std::vector<Edit> edits;
  for (const Member& member : members) {
    if (member.is_dir || member.name.empty()) continue;
    if (!selects(text::ascii_lowercase(member.name))) continue;
    edits.push_back({member.name, Edit::RemovePart{}});
    edits.push_back({member.name, Edit::RemoveContentTypeOverride{}});
    edits.push_back({member.name, Edit::RemoveRelationshipsTo{}});
  }
  return edits;
}

}  // namespace korvane::transforms

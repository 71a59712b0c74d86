/*
 * Plans the external-links reduction by walking the package's member list once with a cursor. Each
 * member that is an external-link part yields a strip of its sheetDataSet element, and the plan
 * collects these strips in member order. The savings estimate counts the whole compressed size of
 * each stripped part.
 */
#include "transforms/external_links.h"

#include "support/text.h"
#include "transforms/reductions.h"

namespace korvane::transforms {

namespace external_links {

namespace {
// A part qualifies by its content type, any case containing externallink, or by lying under
// xl/externallinks/. Directories and relationship parts never qualify, even inside that folder.
bool is_link_part(const Member& member) {
  if (member.is_dir) return false;
  const std::string name = text::ascii_lowercase(member.name);
  if (name.find("/_rels/") != std::string::npos) return false;
  const std::string type = text::ascii_lowercase(member.content_type.value_or(""));
  return type.find("externallink") != std::string::npos || name.starts_with("xl/externallinks/");
}
}  // namespace

std::optional<Edit> next_link_part(LinkCursor& cursor) {
  while (cursor.next < cursor.members.size()) {
    // The cursor advances before the check, so the next call resumes after the member just
    // returned.
    const Member& member = cursor.members[cursor.next++];
    if (is_link_part(member)) return Edit{member.name, Edit::StripElement{"sheetDataSet"}};
  }
  return std::nullopt;
}

}  // namespace external_links

Result<std::vector<Edit>> ExternalLinks::plan(const PlanContext& context) const {
  std::vector<Edit> edits;
  external_links::LinkCursor cursor{context.source.members};
  while (auto edit = external_links::next_link_part(cursor)) edits.push_back(std::move(*edit));
  return edits;
}

// The whole compressed size of every stripped part.
std::uint64_t ExternalLinks::estimated_rewrite_savings(const PlanContext& context,
                                                       const std::vector<Edit>& edits) const {
  std::uint64_t bytes = 0;
  for (const Edit& edit : edits) {
    // Only strip edits count, once per edit, so a part listed twice is counted twice.
    if (std::holds_alternative<Edit::StripElement>(edit.action)) {
      bytes += compressed_size_of(context.source.members, edit.part);
    }
  }
  return bytes;
}

}  // namespace korvane::transforms

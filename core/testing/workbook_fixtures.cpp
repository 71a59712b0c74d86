/*
 * Builds member and workbook records for tests, each workbook naming xl/workbook.xml as its
 * workbook part.
 */
#include "testing/workbook_fixtures.h"

namespace korvane::testing {

Member member(std::string name, std::uint64_t compressed_size, std::optional<std::string> content_type) {
  Member result;
  // A trailing slash marks a directory, as in "xl/"; an empty name is a plain member.
  result.is_dir = !name.empty() && name.back() == '/';
  result.name = std::move(name);
  result.compressed_size = compressed_size;
  result.content_type = std::move(content_type);
  return result;
}

SourceWorkbook workbook_with(std::vector<Member> members) {
  SourceWorkbook workbook;
  workbook.workbook_part = "xl/workbook.xml";
  workbook.members = std::move(members);
  return workbook;
}

}  // namespace korvane::testing

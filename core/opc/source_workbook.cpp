/*
 * Linear-scan helpers over a workbook's member list: finding a member by exact stored name,
 * reading its compressed size, and counting pivot cache definitions by their category label.
 */
#include "opc/source_workbook.h"

#include "opc/category.h"

namespace korvane {

const Member* find_member(const std::vector<Member>& members, std::string_view name) {
  for (const Member& member : members) {
    if (member.name == name) return &member;
  }
  return nullptr;
}

std::uint64_t compressed_size_of(const std::vector<Member>& members, std::string_view name) {
  const Member* member = find_member(members, name);
  return member ? member->compressed_size : 0;
}

std::uint64_t count_pivot_cache_definitions(const std::vector<Member>& members) {
  std::uint64_t count = 0;
  for (const Member& member : members) {
    if (member.category == opc::labels::pivot_cache_definition) ++count;
  }
  return count;
}

}  // namespace korvane

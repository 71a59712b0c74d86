#include "sheet/inherited_style.h"

#include "sheet/worksheet_tags.h"

namespace korvane::sheet {
namespace {

bool alike(std::uint32_t cell_style, std::uint32_t inherited, const styles::FormatSet& invisible) {
  return cell_style == inherited || (invisible.contains(cell_style) && invisible.contains(inherited));
}

// Whether `same` holds between the cell's format and each format it
// inherits: its styled row's, its styled column's, or `unstyled` with
// neither.
template <typename Same>
bool each_side(std::uint32_t cell_style, bool row_styled, std::uint32_t row_style, bool column_styled,
               std::uint32_t column_style, std::uint32_t unstyled, Same same) {
  const bool row_side = row_styled || !column_styled;
  if (row_side && !same(cell_style, row_styled ? row_style : unstyled)) return false;
  return !column_styled || same(cell_style, column_style);
}

std::uint8_t protection_code(std::uint32_t style, const std::map<std::uint32_t, std::uint8_t>& protections) {
  const auto found = protections.find(style);
  return found == protections.end() ? 0 : found->second;
}

}  // namespace

bool blank_matches_inherited(std::uint32_t cell_style, bool row_styled, std::uint32_t row_style,
                             bool column_styled, std::uint32_t column_style,
                             const styles::FormatSet& invisible, std::uint32_t unstyled) {
  if (cell_style == kUnreadableStyle) return false;
  return each_side(cell_style, row_styled, row_style, column_styled, column_style, unstyled,
                   [&invisible](std::uint32_t cell, std::uint32_t inherited) { return alike(cell, inherited, invisible); });
}

bool protection_matches_inherited(std::uint32_t cell_style, bool row_styled, std::uint32_t row_style,
                                  bool column_styled, std::uint32_t column_style,
                                  const std::map<std::uint32_t, std::uint8_t>& protections,
                                  std::uint32_t unstyled) {
  if (protections.empty() && unstyled != kUnreadableStyle) return true;
  return each_side(cell_style, row_styled, row_style, column_styled, column_style, unstyled,
                   [&protections](std::uint32_t cell, std::uint32_t inherited) {
                     // A format that does not read may be any format to a reader.
                     if (cell == kUnreadableStyle || inherited == kUnreadableStyle) return false;
                     const std::uint8_t code = protection_code(cell, protections);
                     // A format whose protection readers read apart is alike only with itself.
                     if (code == styles::kUnsureProtection) return cell == inherited;
                     return code == protection_code(inherited, protections);
                   });
}

}  // namespace korvane::sheet

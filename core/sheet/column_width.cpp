#include "sheet/column_width.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "support/typed_values.h"
#include "support/xml/xml_attribute_values.h"

namespace korvane::sheet {
namespace {

constexpr std::uint32_t kDefaultBaseWidth = 8;
constexpr std::uint32_t kMaxBaseWidth = 255;  // the schema's bound
constexpr double kMaxWidth = 255.0;           // no column is wider
constexpr std::uint32_t kMarginPx = 5;        // 2 px each side and 1 px of gridline
constexpr std::uint32_t kLayoutStepPx = 8;

// A decimal number above 0 and at most 255, written only with digits, one
// point and no sign or exponent, so that it can be written back as it is.
bool is_width(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos) return false;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value > 0 && value <= kMaxWidth;
}

std::string width_of_base(std::uint32_t base) {
  const std::uint32_t raw_px = base * kDefaultDigitWidthPx + kMarginPx;
  const std::uint32_t px = (raw_px + kLayoutStepPx - 1) / kLayoutStepPx * kLayoutStepPx;
  const double width = std::floor(static_cast<double>(px) / kDefaultDigitWidthPx * 256.0) / 256.0;
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, width);
  return error == std::errc() ? std::string(buffer, end) : std::string("9.140625");
}

// The default width as written, when every reader reads it so: white space
// before it is skipped, any after it refused by some reader.
std::optional<std::string_view> sure_default_width(const SheetScan& scan) {
  if (!scan.default_col_width) return std::nullopt;
  const std::string_view width = typed::after_leading_space(*scan.default_col_width);
  return is_width(width) ? std::optional(width) : std::nullopt;
}

std::optional<std::uint32_t> sure_base_width(const SheetScan& scan) {
  if (!scan.base_col_width) return std::nullopt;
  const auto base = typed::read_number(*scan.base_col_width);
  return base && *base <= kMaxBaseWidth ? base : std::nullopt;
}

}  // namespace

std::string new_col_width(const SheetScan& scan) {
  if (const auto width = sure_default_width(scan)) return std::string(*width);
  return width_of_base(sure_base_width(scan).value_or(kDefaultBaseWidth));
}

bool default_width_is_sure(const SheetScan& scan) {
  return (!scan.default_col_width || sure_default_width(scan)) && (!scan.base_col_width || sure_base_width(scan));
}

}  // namespace korvane::sheet

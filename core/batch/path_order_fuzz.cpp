// Path texts come from the page as they are; any bytes must order, compare
// and display consistently. The input is two paths separated by a newline.
#include <cstddef>
#include <cstdint>
#include <compare>
#include <cstdlib>
#include <string_view>

#include "batch/path_order.h"
#include "batch/workbook_name.h"
#include "support/display_path.h"
#include "support/text.h"

namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t split = bytes.find('\n');
  const std::filesystem::path a(bytes.substr(0, split));
  const std::filesystem::path b(split == std::string_view::npos ? std::string_view() : bytes.substr(split + 1));

  const std::strong_ordering ab = batch::compare_paths(a, b);
  const std::strong_ordering ba = batch::compare_paths(b, a);
  require((ab < 0) == (ba > 0) && (ab == 0) == (ba == 0));
  require(batch::same_path(a, a));
  require(batch::same_path(a, b) == (batch::path_components(a.native()) == batch::path_components(b.native())));
  require(text::is_valid_utf8(display_path(a)));
  (void)batch::is_workbook_name(a);
  return 0;
}

// Arbitrary bytes as a styles part: the reading must never crash, and every
// index it returns must name a cell format that the bytes could hold.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "styles/invisible_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view part(reinterpret_cast<const char*>(data), size);
  const auto invisible = korvane::styles::invisible_cell_formats(part);
  // Each cell format takes at least the four bytes of "<xf>".
  if (!invisible.empty() && invisible.formats().back() >= size / 4) std::abort();
  return 0;
}

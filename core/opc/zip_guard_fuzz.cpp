// Feeds arbitrary bytes to every name, extra-field and export rule; they see
// raw archive records, so any bytes must give a verdict and nothing worse.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "opc/zip_guard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)korvane::zip_guard::valid_name(bytes);
  (void)korvane::zip_guard::extra_fields(bytes);
  (void)korvane::zip_guard::mislabeled_export(bytes);
  (void)korvane::zip_guard::escaped_name(bytes);
  return 0;
}

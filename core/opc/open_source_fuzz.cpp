// Feeds arbitrary bytes, as a file, to the strict reader: whatever they
// hold, it must return a workbook or an error within the limits.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "opc/open_source.h"

namespace {

// One in-memory file for the whole run, rewritten for every input.
const korvane::File& input_file() {
  static const korvane::File file(::memfd_create("open_source_fuzz", MFD_CLOEXEC));
  if (!file.is_open()) std::abort();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const korvane::File& file = input_file();
  if (::ftruncate(file.fd(), 0) != 0 ||
      ::pwrite(file.fd(), data, size, 0) != static_cast<ssize_t>(size)) {
    std::abort();
  }
  korvane::FunctionProgress progress;
  const auto result = korvane::open_source(file, korvane::Limits{}, progress);
  if (result.ok() && result->size != size) std::abort();
  return 0;
}

// Opens arbitrary bytes as a ZIP archive and reads every member it lists,
// then cuts the file short and reads them again, as a file that changes
// under the reader would.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "support/file.h"
#include "support/zip/zip_reader.h"

namespace {

using korvane::zip::ZipReader;

// Keeps highly compressible members from turning one input into a long run.
constexpr std::size_t kMaxBytesPerMember = 1 << 20;

void read_every_member(const ZipReader& reader) {
  char buffer[16384];
  for (std::size_t i = 0; i < reader.member_count(); ++i) {
    (void)reader.find(reader.info(i).name);
    auto stream = reader.member(i);
    if (!stream.ok()) continue;
    for (std::size_t total = 0; total <= kMaxBytesPerMember;) {
      auto count = stream->read(buffer);
      if (!count.ok() || *count == 0) break;
      total += *count;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korvane::File file(::memfd_create("zip_reader_fuzz", MFD_CLOEXEC));
  if (!file.is_open()) return 0;
  if (::write(file.fd(), data, size) != static_cast<ssize_t>(size)) return 0;
  auto reader = ZipReader::open(file);
  if (!reader.ok()) return 0;
  read_every_member(*reader);
  if (::ftruncate(file.fd(), static_cast<off_t>(size / 2)) == 0) read_every_member(*reader);
  return 0;
}

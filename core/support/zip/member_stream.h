// The decompressed bytes of one archive member, read straight from the file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "support/file.h"
#include "support/streams.h"
#include "support/zip/member_info.h"
#include "support/zip/zip_result.h"
#include "vocabulary/result.h"

namespace korvane::zip {

// Inflates stored or deflate data of one member. It reads at most the
// member's compressed size from the file and delivers every byte the data
// holds, even past the declared size, so that a caller can see a member that
// is longer than announced. The read that would end the data checks the CRC-32
// of everything delivered and fails with "Invalid checksum in <member name>"
// when it differs.
//
// The stream borrows the file; the file must outlive it. It uses positioned
// reads only, so any number of streams may read one file at once. zlib's
// memory is charged to the current memory account; when it is refused,
// starting or reading throws std::bad_alloc, as operator new would.
class MemberStream final : public InputStream {
 public:
  MemberStream(MemberStream&&) noexcept;
  MemberStream& operator=(MemberStream&&) noexcept;
  ~MemberStream() override;

  const MemberInfo& info() const { return info_; }

  // Returns 0 only at the end of valid data. A failure is final: every later
  // read returns the same error.
  IoResult<std::size_t> read(std::span<char> buffer) override;

 private:
  friend class ZipReader;
  struct Inflater;

  // data_offset: where the member's compressed bytes start in the file.
  static ZipResult<MemberStream> start(const File& file, MemberInfo info,
                                              std::uint64_t data_offset);
  MemberStream(const File& file, MemberInfo info, std::uint64_t data_offset,
               std::unique_ptr<Inflater> inflater);

  IoResult<std::size_t> read_stored(std::span<char> buffer);
  IoResult<std::size_t> read_deflated(std::span<char> buffer);
  IoStatus refill_input();
  IoResult<std::size_t> end_of_data();
  IoError fail(IoError error);

  const File* file_;
  MemberInfo info_;
  std::uint64_t next_offset_;       // next compressed byte to read
  std::uint64_t compressed_left_;   // compressed bytes not yet read
  std::unique_ptr<Inflater> inflater_;  // absent for stored data
  std::uint32_t crc_ = 0;           // of the bytes delivered so far
  bool data_ended_ = false;
  std::optional<IoError> failure_;
};

}  // namespace korvane::zip

// A reader of a source member that proves it still holds the bytes the
// strict read counted and hashed: a source changed during the run must not
// be published from mixed bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "opc/source_workbook.h"
#include "support/blake3.h"
#include "support/streams.h"

namespace korvane::engine {

class CheckedSourceStream final : public InputStream {
 public:
  CheckedSourceStream(InputStream& inner, const Member& expected) : inner_(inner), expected_(expected) {}

  // Delivers at most the member's recorded size; an extra byte behind it
  // marks the member as grown and ends the stream.
  IoResult<std::size_t> read(std::span<char> buffer) override;

  // The result of a pass that read this stream: a source seen to have
  // changed is reported as such, before any error the change may have caused
  // in the pass. After a successful pass the rest is read and the whole is
  // checked against the record.
  Status settle(Status pass);

 private:
  // Collects what the pass reads, often in small pieces, into pieces of
  // kHashPiece bytes: the hasher works through long pieces more than twice
  // as fast as through 8 KiB ones.
  void hash(std::string_view bytes);
  std::string hex_digest();

  static constexpr std::size_t kHashPiece = 64 * 1024;

  InputStream& inner_;
  const Member& expected_;
  Blake3 hash_;
  std::vector<char> unhashed_;
  std::uint64_t count_ = 0;
  bool grew_ = false;
  bool ended_short_ = false;
};

// "source changed during recompression: {}".
Error source_changed(const std::string& name);

}  // namespace korvane::engine

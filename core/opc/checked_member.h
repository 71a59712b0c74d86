// Reading a source member again after the strict read, with proof that it
// still holds the bytes that read counted and hashed: a source changed
// during the run must not be published from mixed bytes, nor edited from
// them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "opc/source_workbook.h"
#include "support/blake3.h"
#include "support/streams.h"
#include "vocabulary/result.h"

namespace korvane::opc {

// What a reader reports, as Error::Verification, of a member that no longer
// matches its record. `changed` is followed by `separator` and the member's
// name.
// `grew`, when not empty, is reported whole instead for a member that yields
// more bytes than recorded.
struct MemberChangeTexts {
  std::string_view changed;
  std::string_view grew = {};
  std::string_view separator = ": ";  // between `changed` and the name
};

class CheckedMemberStream final : public InputStream {
 public:
  // Borrows `inner`, `expected` and the texts' bytes for the stream's lifetime.
  CheckedMemberStream(InputStream& inner, const Member& expected, MemberChangeTexts texts)
      : inner_(inner), expected_(expected), texts_(texts) {}

  // Delivers at most the member's recorded size; an extra byte behind it
  // marks the member as grown and ends the stream. Errors of `inner` are
  // returned unchanged.
  IoResult<std::size_t> read(std::span<char> buffer) override;

  // The result of a pass that read this stream: a member seen to have
  // changed is reported as such, before any error the change may have caused
  // in the pass. The rest is read (after a successful pass a failed read is
  // Error::Io) and the whole is checked against the record; a pass that was
  // stopped or ended by a resource limit returns at once.
  Status settle(Status pass);

 private:
  // Collects what the pass reads, often in small pieces, into pieces of
  // kHashPiece bytes: the hasher works through long pieces more than twice
  // as fast as through 8 KiB ones.
  void hash(std::string_view bytes);
  std::string hex_digest();
  Error changed() const;

  static constexpr std::size_t kHashPiece = 64 * 1024;

  InputStream& inner_;
  const Member& expected_;
  MemberChangeTexts texts_;
  Blake3 hash_;
  std::vector<char> unhashed_;
  std::uint64_t count_ = 0;
  bool grew_ = false;
  bool ended_short_ = false;
};

// The whole of a member read from `inner` into memory, checked as
// CheckedMemberStream checks it. Holds at most the recorded size: the caller
// bounds that before it reads. A failed read is Error::Io.
Result<std::string> read_checked_member(InputStream& inner, const Member& expected, MemberChangeTexts texts);

}  // namespace korvane::opc

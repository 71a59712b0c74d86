/*
 * Feeds a stream to a callback one buffer-load at a time. Each piece views the shared buffer, so
 * it stays valid only until the next read.
 */
#include "opc/member_pieces.h"

namespace korvane::opc {

Status read_pieces(InputStream& stream, std::string_view name, std::uint64_t declared,
                   std::span<char> buffer, ProgressCallback& progress,
                   const std::function<Status(std::string_view piece)>& piece) {
  for (std::uint64_t done = 0;;) {
    // A report comes before every read, the last empty one included, so three pieces give four
    // reports.
    if (!progress(Progress{name, done, declared, Stage::Reading})) return Error::cancelled();
    auto count = stream.read(buffer);
    if (!count) return Error::io(count.take_error());
    if (*count == 0) return {};
    done += *count;
    KORVANE_TRY(piece(std::string_view(buffer.data(), *count)));
  }
}

}  // namespace korvane::opc

// Reads a member's inflated bytes piece by piece through one reused
// buffer, reporting before every read (reading stage).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "support/streams.h"
#include "vocabulary/progress_callback.h"
#include "vocabulary/result.h"

namespace korvane::opc {

// The size of the pieces, and of the buffer the strict reader reuses.
inline constexpr std::size_t kPieceSize = 64 * 1024;

// Calls `piece` with every piece until the stream ends. Before each read it
// reports `name`, the bytes delivered so far and `declared`; a stop answer
// gives Error::Cancelled, a failed read Error::Io. An error of `piece` ends
// the reading and is returned.
Status read_pieces(InputStream& stream, std::string_view name, std::uint64_t declared,
                   std::span<char> buffer, ProgressCallback& progress,
                   const std::function<Status(std::string_view piece)>& piece);

}  // namespace korvane::opc

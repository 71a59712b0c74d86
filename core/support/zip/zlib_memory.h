// zlib's streams take their memory from the charged blocks
// (vocabulary/memory_account.h), so the window and state of an inflate or
// deflate stream are charged to the account of the workbook it serves.
#pragma once

#include <zlib.h>

namespace korvane::zip {

// Sets `stream`'s allocator (zalloc, zfree, opaque) to the charged blocks;
// call it before inflateInit2 or deflateInit2. A block the account refuses
// makes zlib answer Z_MEM_ERROR, which the caller turns into
// std::bad_alloc (throw_if_out_of_memory).
void use_charged_memory(z_stream& stream) noexcept;

// Throws std::bad_alloc when a zlib call answered Z_MEM_ERROR, so that
// memory running out in zlib ends the workbook as it does in operator new
// ("resource limit exceeded: memory").
void throw_if_out_of_memory(int zlib_status);

}  // namespace korvane::zip

/*
 * Routes zlib's allocations through the charged blocks, so a stream's memory counts against the
 * memory account. A Z_MEM_ERROR status becomes std::bad_alloc.
 */
#include "support/zip/zlib_memory.h"

#include <cstdint>
#include <new>

#include "vocabulary/memory_account.h"

namespace korvane::zip {
namespace {

voidpf allocate(voidpf, uInt items, uInt size) {
  // Refuses an items * size product that would overflow by returning Z_NULL, which zlib reports as
  // Z_MEM_ERROR. A size of 0 skips the division.
  if (size != 0 && items > SIZE_MAX / size) return Z_NULL;
  return charged_block(std::size_t{items} * size, 0, false);
}

void release(voidpf, voidpf block) { free_charged_block(block); }

}  // namespace

void use_charged_memory(z_stream& stream) noexcept {
  stream.zalloc = allocate;
  stream.zfree = release;
  stream.opaque = Z_NULL;
}

void throw_if_out_of_memory(int zlib_status) {
  if (zlib_status == Z_MEM_ERROR) throw std::bad_alloc();
}

}  // namespace korvane::zip

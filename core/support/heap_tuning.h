// Settings of the C library's allocator for the programs that run the engine.
#pragma once

#include <cstdint>

namespace korvane {

// Lets the allocator keep a few megabytes of freed memory for reuse instead
// of handing it back to the system after every workbook and member. The
// engine frees and allocates the same buffers and inflate/deflate states
// for every member; returning them each time costs a page fault for every
// page when they are used again. Call once, at the start of `main`, before
// any other thread starts. Does nothing where the allocator has no such
// settings.
void keep_freed_memory_for_reuse();

// Hands the freed memory of the whole heap back to the system, when a task
// that held `peak_bytes` at its most (a workbook, by its account) has ended
// and that is more than the allocator keeps for reuse. A hostile workbook
// leaves the heap full of free small blocks, which the next workbook's large
// blocks cannot use: without this, a run would hold both. A task that held
// less leaves no more than the allocator keeps anyway, and costs nothing
// here. Safe to call from any thread at any time.
void give_back_freed_memory(std::uint64_t peak_bytes);

}  // namespace korvane

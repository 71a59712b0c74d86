// Settings of the C library's allocator for the programs that run the engine.
#pragma once

namespace korvane {

// Lets the allocator keep a few megabytes of freed memory for reuse instead
// of handing it back to the system after every workbook and member. The
// engine frees and allocates the same buffers and inflate/deflate states
// for every member; returning them each time costs a page fault for every
// page when they are used again. Call once, at the start of `main`, before
// any other thread starts. Does nothing where the allocator has no such
// settings.
void keep_freed_memory_for_reuse();

}  // namespace korvane

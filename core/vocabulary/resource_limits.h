// The ceilings that bound every read and edit of one workbook, shared by
// every layer that reads or holds its bytes.
#pragma once

#include <cstdint>

#include "vocabulary/result.h"

namespace korvane {

// Ceilings that bound every read and edit of one workbook. A check fails only
// when the measured amount is greater than the ceiling.
struct Limits {
  std::uint64_t input_bytes = 536'870'912;               // 512 MiB
  std::uint64_t output_bytes = 553'648'128;              // 528 MiB
  std::uint64_t entries = 10'000;
  std::uint64_t central_directory_bytes = 16'777'216;    // 16 MiB
  std::uint64_t member_bytes = 1'073'741'824;            // 1 GiB
  std::uint64_t total_bytes = 2'147'483'648;             // 2 GiB
  std::uint64_t metadata_part_bytes = 8'388'608;         // 8 MiB
  std::uint64_t total_metadata_bytes = 33'554'432;       // 32 MiB
  std::uint64_t drawing_part_bytes = 67'108'864;         // 64 MiB
  std::uint64_t total_drawing_bytes = 268'435'456;       // 256 MiB
  std::uint64_t workbook_part_bytes = 67'108'864;        // 64 MiB
  std::uint64_t workbook_xml_events = 4'000'000;
  std::uint64_t xml_depth = 64;
  std::uint64_t metadata_xml_events = 500'000;
  std::uint64_t relationships = 50'000;
  // What one workbook may hold whole in memory at a time (MemoryBudget): the
  // parts the strict read keeps, and what the planners list and plan.
  std::uint64_t held_bytes = 100'663'296;                // 96 MiB
  // What one workbook may hold on the heap at a time (MemoryAccount): every
  // block of operator new and of zlib's and ICU's allocators, each at what
  // it takes from the heap. With the program's own memory beside it, one
  // workbook stays within 128 MiB.
  std::uint64_t memory_bytes = 117'440'512;              // 112 MiB
};

namespace engine {

// Budget check for a metadata part the strict reader must hold in memory.
// `total` is the running total of held metadata bytes of the current read.
Status reserve_metadata(std::uint64_t size, std::uint64_t& total, const Limits& limits);

}  // namespace engine
}  // namespace korvane

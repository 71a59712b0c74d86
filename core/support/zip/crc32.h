// The CRC-32 that ZIP archives record for every member: the reflected CRC
// with polynomial 0xEDB88320, its register set to all ones before the first
// byte and inverted after the last. The reader checks it over every byte it
// inflates and the writer computes it over every byte it deflates, so it
// runs over each worksheet several times in one shrink.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace korvane::zip {

// Returns the CRC-32 of the bytes that gave `crc`, followed by `bytes`: start
// with 0 for a new input, and any split of an input into pieces gives the
// same value as one call with all of it. The results are those of zlib's
// `crc32_z(crc, bytes, size)` for every input; "123456789" gives 0xCBF43926.
//
// On x86-64 machines with carry-less multiplication, inputs of 64 bytes and
// more are folded 64 bytes a step; other machines and shorter inputs use
// zlib. The choice follows usable_cpu_features() (support/cpu_features.h)
// at each call.
std::uint32_t update_crc32(std::uint32_t crc, std::span<const char> bytes);

// The code update_crc32 runs now for inputs of 64 bytes and more: "pclmul"
// (the folding) or "zlib".
std::string_view crc32_variant_in_use();

}  // namespace korvane::zip

// What the streamed worksheet passes hold in memory at once, counted and
// capped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/text.h"
#include "support/xml/xml_reader.h"
#include "vocabulary/error.h"
#include "vocabulary/result.h"

namespace korvane::sheet {

// What holding one event as an owned copy takes, its bookkeeping included.
inline std::uint64_t held_size(const xml::Event& event) { return event.raw().size() + sizeof(xml::OwnedEvent); }

// Bytes held for one purpose (a held cell, collected column definitions);
// more than the bound fails with Error::ResourceLimit naming what was held.
class HeldBytes {
 public:
  HeldBytes(std::uint64_t bound, std::string_view what, std::string_view part)
      : bound_(bound), what_(what), part_(part) {}

  Status add(std::uint64_t bytes) {
    if (!fits(bytes)) return exceeded();
    held_ += bytes;
    return {};
  }
  // Whether `bytes` more may be added.
  bool fits(std::uint64_t bytes) const { return bytes <= bound_ - held_; }
  void reset() { held_ = 0; }
  std::uint64_t bound() const { return bound_; }
  Error exceeded() const { return Error::resource_limit(std::string(what_) + " in " + text::excerpt(part_)); }

 private:
  std::uint64_t bound_;
  std::uint64_t held_ = 0;
  std::string_view what_;
  std::string_view part_;
};

}  // namespace korvane::sheet

// What the streamed worksheet passes hold in memory at once, counted and
// capped, and how often they report progress.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "resource_limits.h"
#include "error.h"
#include "result.h"
#include "support/xml/xml_reader.h"

namespace korvane::sheet {

// The rewrite and its verification report progress, and hear a stop, once
// per this many events.
inline constexpr std::uint64_t kPassProgressInterval = 4'096;

// The reader settings of the worksheet scan, the rewrite and its
// verification: one event capped at limits.metadata_part_bytes, elements
// nested at most limits.xml_depth deep, end-tag names compared.
inline xml::ReaderOptions pass_reader_options(const Limits& limits) {
  xml::ReaderOptions options = xml::ReaderOptions::worksheet();
  options.max_event_bytes = limits.metadata_part_bytes;
  // An end tag must close the element it names: one that closes another
  // leaves the elements in between unclosed, and a rewrite that held or
  // rebuilt them would write what no reader can read. The names of the open
  // elements are held for the check, so their number is capped.
  options.check_end_names = true;
  options.max_depth = limits.xml_depth;
  return options;
}

// What holding one event as an owned copy takes, its bookkeeping included.
inline std::uint64_t held_size(const xml::Event& event) { return event.raw().size() + sizeof(xml::OwnedEvent); }

// Bytes held for one purpose (a held cell, collected column definitions);
// more than the bound fails with Error::ResourceLimit naming what was held.
class HeldBytes {
 public:
  HeldBytes(std::uint64_t bound, std::string_view what, std::string_view part)
      : bound_(bound), what_(what), part_(part) {}

  Status add(std::uint64_t bytes) {
    if (bytes > bound_ - held_) return exceeded();
    held_ += bytes;
    return {};
  }
  void reset() { held_ = 0; }
  std::uint64_t bound() const { return bound_; }
  Error exceeded() const { return Error::resource_limit(std::string(what_) + " in " + std::string(part_)); }

 private:
  std::uint64_t bound_;
  std::uint64_t held_ = 0;
  std::string_view what_;
  std::string_view part_;
};

}  // namespace korvane::sheet

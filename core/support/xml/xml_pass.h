// What every streamed pass over an XML part shares: the reader settings and
// their caps, the stop check every 4,096 events, the error for a part that
// does not read, the blank-text test and the split of a qualified name.
//
// The passes: the worksheet scan, rewrite and verification, the hoisted
// column definitions, the table extent, the element strip and its proof,
// and the invisible cell formats.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/xml/xml_error.h"
#include "support/xml/xml_event.h"
#include "support/xml/xml_reader.h"
#include "vocabulary/error.h"
#include "vocabulary/progress_callback.h"
#include "vocabulary/resource_limits.h"

namespace korvane::xml {

// ---- Reader settings ------------------------------------------------------

// ReaderOptions::worksheet() with one event capped at
// limits.metadata_part_bytes, so that no event grows the read buffer past
// the size of a part held in memory. End tag names are not compared.
ReaderOptions capped_pass_options(const Limits& limits);

// capped_pass_options, and an end tag must close the element it names, with
// at most limits.xml_depth elements open. For the passes that hold or
// rebuild elements: an end tag that closes another element leaves the ones
// in between unclosed, and a copy that held or rebuilt them would write
// what no reader can read. The names of the open elements are held for the
// check, hence the cap on their number.
ReaderOptions paired_pass_options(const Limits& limits);

// ---- Stop check -----------------------------------------------------------

// A pass reports progress, and hears a stop, once per this many events.
inline constexpr std::uint64_t kPassProgressInterval = 4'096;

// Counts the events of one pass over `part`. On every 4,096th it reports
// Progress{part, 0, 0, stage} to the callback, whose answer false stops the
// pass. Each pass decides which of its events count.
class StopCheck {
 public:
  StopCheck(std::string_view part, Stage stage, ProgressCallback& progress)
      : part_(part), stage_(stage), progress_(progress) {}

  // Counts one event; true when the pass must stop (fail with
  // Error::Cancelled): the callback was asked at this event and said so.
  bool stops() {
    ++events_;
    return at_interval() && !progress_(Progress{part_, 0, 0, stage_});
  }
  // Whether the last counted event was one the callback was asked at.
  bool at_interval() const { return events_ % kPassProgressInterval == 0; }
  // The events counted so far.
  std::uint64_t events() const { return events_; }

 private:
  std::string_view part_;
  Stage stage_;
  ProgressCallback& progress_;
  std::uint64_t events_ = 0;
};

// ---- Errors ---------------------------------------------------------------

// The error of a pass whose reader failed on `part`:
//   an event over the reader's cap (XmlError::Kind::TooLarge):
//     Error::ResourceLimit "XML event size in {part}";
//   more elements open than the cap (XmlError::Kind::TooDeep):
//     Error::ResourceLimit "XML nesting depth in {part}";
//   a part in another encoding than UTF-8 (XmlError::Kind::Encoding):
//     Error::Unsupported "XML encoding other than UTF-8 (UTF-16) in {part}"
//     and the like;
//   anything else: Error::InvalidPackage "{what} in {part}: {the reader's
//     text}", where `what` names what the part is, e.g. "worksheet XML".
Error part_error(std::string_view what, std::string_view part, const XmlError& error);

// ---- Events and names -----------------------------------------------------

// A text event that holds only Unicode White_Space (an empty one too); any
// other event, or a text with bytes that are not UTF-8, is not blank.
bool is_blank_text(const Event& event);

// The offset of a name's first ':', or npos. The passes look at every tag's
// name: for names of a few bytes this loop costs less than the call to
// memchr that find() makes.
constexpr std::size_t first_colon(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == ':') return i;
  }
  return std::string_view::npos;
}

// The name after its first ':' (the whole name without one), borrowed.
// Worksheet passes compare element names through it, so x:cols is cols. A
// name with more than one ':' keeps the rest: a:b:cols is b:cols.
constexpr std::string_view local_name(std::string_view qualified_name) {
  const std::size_t colon = first_colon(qualified_name);
  return colon == std::string_view::npos ? qualified_name : qualified_name.substr(colon + 1);
}

// The name before its first ':' (empty without one), borrowed: the prefix
// that goes with local_name.
constexpr std::string_view name_prefix(std::string_view qualified_name) {
  const std::size_t colon = first_colon(qualified_name);
  return colon == std::string_view::npos ? std::string_view() : qualified_name.substr(0, colon);
}

// The name after its last ':' (the whole name without one), borrowed. The
// element strip, the styles part and the tags of the byte-level edits
// compare names through it: a chain of prefixes (a:b:fills, which a reader
// that does not resolve namespaces takes) is passed over as a whole.
constexpr std::string_view name_after_last_colon(std::string_view qualified_name) {
  const std::size_t colon = qualified_name.rfind(':');
  return colon == std::string_view::npos ? qualified_name : qualified_name.substr(colon + 1);
}

}  // namespace korvane::xml

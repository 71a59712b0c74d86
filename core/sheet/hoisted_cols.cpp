/*
 * Rebuilds a worksheet's cols element so that hoisted column styles land on col children.
 * hoisted_cols takes the container's start and end tags, copies every non-col event first, and
 * collects the existing cols as segments. A difference array marks which columns those cols cover,
 * and hoisted columns outside that coverage are grouped into new segments. The segments are sorted
 * by first column, and ColsWriter cuts each segment at runs of hoisted styles and writes the
 * pieces as self-closing tags under a byte budget. The remaining functions check the input events
 * and build the matching errors.
 */
#include "sheet/hoisted_cols.h"

#include <algorithm>
#include <optional>
#include <string>

#include "sheet/cell_refs.h"
#include "sheet/tag_edit.h"
#include "support/text.h"
#include "support/xml/xml_attribute_values.h"
#include "support/xml/xml_pass.h"

namespace korvane::sheet {
namespace {

// A range of columns to write: an existing col (tag set) or a run of
// hoisted columns that no col covers.
struct Segment {
  // Raw bounds from the col, not clamped; min may exceed max.
  std::uint32_t min = 0;
  std::uint32_t max = 0;
  // Points into the caller's events. It is null for a run of hoisted columns that no col covers.
  const xml::OwnedEvent* tag = nullptr;
};

struct Container {
  xml::OwnedEvent start;
  xml::OwnedEvent end;
  std::string child_name;
};


// Uses the existing tags when there are some. A lone self-closing tag is reopened as a start tag
// with the same content, and with no events a new element is named with the prefix. The child name
// drops a trailing 's', so "x:cols" gives "x:col".
Container container_of(std::span<const xml::OwnedEvent> events, std::string_view prefix) {
  Container container;
  std::string name;
  if (events.empty()) {
    name = prefix.empty() ? std::string("cols") : std::string(prefix) + ":cols";
    container.start = xml::OwnedEvent(xml::EventKind::StartTag, name);
    container.end = xml::OwnedEvent(xml::EventKind::EndTag, name);
  } else if (events.size() == 1 && events.front().kind() == xml::EventKind::EmptyTag) {
    name = std::string(events.front().name());
    container.start = xml::OwnedEvent(xml::EventKind::StartTag, std::string(events.front().raw()));
    container.end = xml::OwnedEvent(xml::EventKind::EndTag, name);
  } else {
    name = std::string(events.front().name());
    container.start = events.front();
    container.end = events.back();
  }
  container.child_name = !name.empty() && name.back() == 's' ? name.substr(0, name.size() - 1) : name;
  return container;
}

// Everything that is not a col goes out in order, ahead of all the rewritten cols.
void append_other(std::vector<xml::OwnedEvent>& out, const xml::OwnedEvent& event) {
  // Texts that end up side by side read back as one text.
  if (event.kind() == xml::EventKind::Text && !out.empty() && out.back().kind() == xml::EventKind::Text) {
    out.back() = xml::OwnedEvent(xml::EventKind::Text, std::string(out.back().raw()) + std::string(event.raw()));
    return;
  }
  out.push_back(event);
}

// Writes one segment at a time into `out`. A running byte budget is shared by all segments.
class ColsWriter {
 public:
  ColsWriter(const std::map<std::uint32_t, std::uint32_t>& hoisted, std::string child_name, std::string_view width,
             std::vector<xml::OwnedEvent>& out, std::uint64_t max_bytes)
      : hoisted_(hoisted), child_name_(std::move(child_name)), width_(width), out_(out), budget_(max_bytes) {}

  // False once the written children passed the byte budget.
  bool write(const Segment& segment) {
    // An existing col whose min passes its max is kept as written.
    if (segment.min > segment.max) {
      // Covers no column: nothing to cut, so it stays as it was.
      return emit(std::string(segment.tag->raw()));
    }
    // Held as 64 bits so that last + 1 cannot wrap when a run ends at the largest column value.
    std::uint64_t cursor = segment.min;
    auto hoisted = hoisted_.lower_bound(segment.min);
    // Groups hoisted columns that are consecutive, share a style and lie inside the segment.
    // Example: segment 1..10 with hoisted {4:2, 5:2, 6:9} gives pieces 1..3 without a hoisted
    // style, 4..5 style 2, 6..6 style 9 and 7..10 without one.
    while (hoisted != hoisted_.end() && hoisted->first <= segment.max) {
      const std::uint32_t first = hoisted->first;
      const std::uint32_t style = hoisted->second;
      std::uint32_t last = first;
      for (++hoisted; hoisted != hoisted_.end() && hoisted->first <= segment.max && hoisted->first == last + 1 &&
                      hoisted->second == style;
           ++hoisted) {
        last = hoisted->first;
      }
      if (cursor < first && !piece(segment, static_cast<std::uint32_t>(cursor), first - 1, std::nullopt)) {
        return false;
      }
      if (!piece(segment, first, last, style)) return false;
      cursor = std::uint64_t{last} + 1;
    }
    if (cursor <= segment.max) return piece(segment, static_cast<std::uint32_t>(cursor), segment.max, std::nullopt);
    return true;
  }

 private:
  bool emit(std::string raw) {
    // 3 bytes for the "<" and "/>" around the tag's text.
    const std::uint64_t size = raw.size() + 3;  // with its markup
    if (size > budget_) return false;
    budget_ -= size;
    out_.emplace_back(xml::EventKind::EmptyTag, std::move(raw));
    return true;
  }

  bool piece(const Segment& segment, std::uint32_t min, std::uint32_t max, std::optional<std::uint32_t> style) {
    // A piece that is the whole col with no hoisted style goes out as written.
    if (!style && segment.tag != nullptr && min == segment.min && max == segment.max) {
      return emit(std::string(segment.tag->raw()));
    }
    // A rebuilt piece carries the new bounds, then the col's other attributes as written. A new
    // col also gets the width, and the style comes last: the hoisted style, or else the col's own.
    std::string raw = child_name_;
    append_attribute(raw, "min", std::to_string(min));
    append_attribute(raw, "max", std::to_string(max));
    // The col's own style goes out as written, as its other attributes do:
    // decoded and written again, a character reference to a character that
    // XML does not allow raw would no longer read.
    std::optional<xml::Attribute> own_style;
    if (segment.tag != nullptr) {
      auto attributes = segment.tag->attributes();
      while (auto item = attributes.next()) {
        if (!item->ok()) continue;
        const std::string_view name = item->value().name;
        if (name == "style") own_style = item->value();
        if (name == "min" || name == "max" || name == "style") continue;
        append_raw_attribute(raw, item->value());
      }
    }
    // Without a width, widely used readers show the column at zero width:
    // a col written anew gets one, a piece of a col without one stays so.
    if (segment.tag == nullptr) append_attribute(raw, "width", width_);
    if (style) {
      append_attribute(raw, "style", std::to_string(*style));
    } else if (own_style) {
      append_raw_attribute(raw, *own_style);
    }
    return emit(std::move(raw));
  }

  // A reference and a view: the map and the width text must outlive the writer.
  const std::map<std::uint32_t, std::uint32_t>& hoisted_;
  std::string child_name_;
  std::string_view width_;
  std::vector<xml::OwnedEvent>& out_;
  std::uint64_t budget_;
};

}  // namespace

std::optional<std::vector<xml::OwnedEvent>> hoisted_cols(
    std::span<const xml::OwnedEvent> events, const std::map<std::uint32_t, std::uint32_t>& hoisted_styles,
    std::string_view prefix, std::string_view width, std::uint64_t max_bytes) {
  // With nothing to hoist, the events are copied through untouched, even when there are none.
  if (hoisted_styles.empty()) return std::vector<xml::OwnedEvent>(events.begin(), events.end());
  Container container = container_of(events, prefix);

  std::vector<xml::OwnedEvent> out;
  out.push_back(std::move(container.start));
  std::vector<Segment> segments;
  // Covering col elements counted per column as differences, summed below:
  // one step per element however wide it is.
  std::vector<std::int64_t> coverage(kMaxColumn + 2, 0);
  const std::span<const xml::OwnedEvent> inner =
      events.size() >= 2 ? events.subspan(1, events.size() - 2) : std::span<const xml::OwnedEvent>();
  for (const xml::OwnedEvent& event : inner) {
    const bool col = xml::local_name(event.name()) == "col";
    if (col && event.view().is_start_or_empty_tag()) {
      // A col without readable bounds covers nothing: kept as it is.
      const ColumnSpan span = column_span(event.view()).value_or(ColumnSpan{1, 0});
      if (span.min <= std::min(span.max, kMaxColumn)) {
        ++coverage[span.min];
        --coverage[std::min(span.max, kMaxColumn) + 1];
      }
      // Every col becomes a segment, even one that covers nothing.
      segments.push_back({span.min, span.max, &event});
    } else if (!(col && event.kind() == xml::EventKind::EndTag)) {
      append_other(out, event);
    }
  }

  std::vector<bool> covered(kMaxColumn + 1, false);
  std::int64_t depth = 0;
  for (std::uint32_t column = 0; column <= kMaxColumn; ++column) {
    depth += coverage[column];
    covered[column] = depth > 0;
  }

  std::optional<Segment> run;
  std::uint32_t run_style = 0;
  for (const auto& [column, style] : hoisted_styles) {
    // Columns past the last one are never marked covered, so a hoisted style there gets a new col.
    if (column <= kMaxColumn && covered[column]) continue;
    if (run && column == run->max + 1 && style == run_style) {
      run->max = column;
      continue;
    }
    if (run) segments.push_back(*run);
    run = Segment{column, column, nullptr};
    run_style = style;
  }
  if (run) segments.push_back(*run);
  // A stable sort, so cols that start at the same column keep their document order.
  std::stable_sort(segments.begin(), segments.end(),
                   [](const Segment& a, const Segment& b) { return a.min < b.min; });

  ColsWriter writer(hoisted_styles, container.child_name, width, out, max_bytes);
  for (const Segment& segment : segments) {
    // The whole rewrite fails once any piece passes the budget.
    if (!writer.write(segment)) return std::nullopt;
  }
  out.push_back(std::move(container.end));
  return out;
}

// A running count of open tags. Going below zero means an end tag came before its start tag.
// Self-closing tags do not change the count.
bool tags_pair_up(std::span<const xml::OwnedEvent> events) {
  std::int64_t open = 0;
  for (const xml::OwnedEvent& event : events) {
    if (event.kind() == xml::EventKind::StartTag) ++open;
    if (event.kind() == xml::EventKind::EndTag && --open < 0) return false;
  }
  return open == 0;
}

// Built for the case where tags_pair_up answers false.
Error unpaired_column_definitions(std::string_view part) {
  return Error::invalid_package("worksheet XML in " + text::excerpt(part) +
                                ": the column definitions do not pair their tags");
}

Error later_column_definitions(std::string_view part) {
  return Error::invalid_package("worksheet XML in " + text::excerpt(part) +
                                ": column definitions follow the ones that carry the hoisted styles");
}

// Only start and self-closing tags carry attributes. One unreadable attribute anywhere makes the
// answer false.
bool attributes_all_read(std::span<const xml::OwnedEvent> events) {
  for (const xml::OwnedEvent& event : events) {
    if (event.kind() != xml::EventKind::StartTag && event.kind() != xml::EventKind::EmptyTag) continue;
    auto attributes = event.view().attributes();
    while (auto item = attributes.next()) {
      if (!item->ok()) return false;
    }
  }
  return true;
}

Error unreadable_column_definitions(std::string_view part) {
  return Error::invalid_package("worksheet XML in " + text::excerpt(part) +
                                ": the column definitions hold attributes that do not read");
}

}  // namespace korvane::sheet

/*
 * Merges sets by OR-ing their bits and then recounting, and lists the members in ascending
 * position order.
 */
#include "styles/format_set.h"

namespace korvane::styles {

void FormatSet::merge(const FormatSet& other) {
  if (other.bits_.size() > bits_.size()) bits_.resize(other.bits_.size());
  // Recounted from scratch, so a format in both sets counts once: 7 in {1,7} and {2,7,30} gives
  // size 4.
  count_ = 0;
  for (std::size_t i = 0; i < bits_.size(); ++i) {
    bits_[i] = bits_[i] || (i < other.bits_.size() && other.bits_[i]);
    if (bits_[i]) ++count_;
  }
}

std::vector<std::uint32_t> FormatSet::formats() const {
  std::vector<std::uint32_t> formats;
  formats.reserve(count_);
  for (std::size_t i = 0; i < bits_.size(); ++i) {
    if (bits_[i]) formats.push_back(static_cast<std::uint32_t>(i));
  }
  return formats;
}

}  // namespace korvane::styles

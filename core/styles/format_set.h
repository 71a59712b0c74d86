// A set of cell formats (their positions in cellXfs), one bit for each
// position up to the largest in it: a styles part of a million formats
// costs 125 KB however they fall, and every worksheet's operations can
// carry a copy.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace korvane::styles {

class FormatSet {
 public:
  FormatSet() = default;
  FormatSet(std::initializer_list<std::uint32_t> formats) {
    for (const std::uint32_t format : formats) insert(format);
  }

  void insert(std::uint32_t format) {
    if (format >= bits_.size()) bits_.resize(std::size_t{format} + 1);
    if (!bits_[format]) ++count_;
    bits_[format] = true;
  }
  // Adds every format of `other`.
  void merge(const FormatSet& other);
  bool contains(std::uint32_t format) const { return format < bits_.size() && bits_[format]; }
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }

  // The formats in the set, in order.
  std::vector<std::uint32_t> formats() const;

  // Sets of the same formats are equal: the bits end at the largest.
  friend bool operator==(const FormatSet&, const FormatSet&) = default;

 private:
  std::vector<bool> bits_;
  std::size_t count_ = 0;
};

}  // namespace korvane::styles

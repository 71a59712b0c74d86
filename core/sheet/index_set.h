// A set of u32 indexes kept as disjoint runs of consecutive values, so that
// the dense index sets of a worksheet (the shared strings it uses, in the
// order of their first use) take a few runs instead of one node per index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

namespace korvane {

class IndexSet {
 public:
  // First index of a run to its last; runs never overlap nor touch.
  using Runs = std::map<std::uint32_t, std::uint32_t>;

  IndexSet() = default;
  IndexSet(std::initializer_list<std::uint32_t> indexes);

  // Adds the index; true when it was not in the set.
  bool insert(std::uint32_t index);
  bool contains(std::uint32_t index) const;

  // The number of indexes in the set.
  std::uint64_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Runs& runs() const { return runs_; }
  std::size_t run_count() const { return runs_.size(); }
  friend bool operator==(const IndexSet&, const IndexSet&) = default;

 private:
  Runs runs_;
  std::uint64_t size_ = 0;
};

}  // namespace korvane

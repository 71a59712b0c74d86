// The identity of the ten reductions, their safety levels, and ordered sets
// of them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace korvane {

inline constexpr int kTransformCount = 10;

struct TransformId {
  enum Code : std::uint8_t {
    CalcChain = 0,
    ConditionalFormats = 1,
    UsedRange = 2,
    Shapes = 3,
    DefinedNames = 4,
    EmptyStrings = 5,
    ExternalLinks = 6,
    UsedRangeAggressive = 7,
    PivotCacheRecords = 8,
    DataModel = 9,
  };

  constexpr TransformId(Code c) : code(c) {}  // NOLINT: implicit by design

  // The id whose key equals `text` byte for byte; no trimming, no case folding.
  static std::optional<TransformId> parse(std::string_view text);
  // The kebab-case key, e.g. "calc-chain".
  std::string_view key() const;

  friend constexpr bool operator==(TransformId, TransformId) = default;
  friend constexpr auto operator<=>(TransformId a, TransformId b) { return a.code <=> b.code; }

  Code code;
};

// Every id in ascending order.
inline constexpr std::array<TransformId, kTransformCount> kAllTransformIds = {
    TransformId::CalcChain,    TransformId::ConditionalFormats, TransformId::UsedRange,
    TransformId::Shapes,       TransformId::DefinedNames,       TransformId::EmptyStrings,
    TransformId::ExternalLinks, TransformId::UsedRangeAggressive, TransformId::PivotCacheRecords,
    TransformId::DataModel,
};

enum class Safety : std::uint8_t {
  Lossless = 0,
  VisiblyLossless = 1,
  Recoverable = 2,
  RequiresRefresh = 3,
  Destructive = 4,
};

// "lossless", "visibly_lossless", "recoverable", "requires_refresh", "destructive".
std::string_view safety_name(Safety safety);

// An ordered set of reductions, walked in ascending id order.
class TransformSet {
 public:
  constexpr TransformSet() = default;

  // The reductions whose safety is at most "recoverable".
  static TransformSet lossless();
  static TransformSet all();

  void insert(TransformId id) { bits_ |= bit(id); }
  bool contains(TransformId id) const { return (bits_ & bit(id)) != 0; }
  bool empty() const { return bits_ == 0; }
  int size() const { return __builtin_popcount(bits_); }
  friend bool operator==(TransformSet, TransformSet) = default;

  class iterator {
   public:
    using value_type = TransformId;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(std::uint16_t bits, int index) : bits_(bits), index_(index) { skip(); }
    TransformId operator*() const { return kAllTransformIds[std::size_t(index_)]; }
    iterator& operator++() { ++index_, skip(); return *this; }
    iterator operator++(int) { iterator old = *this; ++*this; return old; }
    friend bool operator==(const iterator& a, const iterator& b) { return a.index_ == b.index_; }

   private:
    void skip() { while (index_ < kTransformCount && !(bits_ & (1u << index_))) ++index_; }
    std::uint16_t bits_ = 0;
    int index_ = kTransformCount;
  };
  iterator begin() const { return iterator(bits_, 0); }
  iterator end() const { return iterator(bits_, kTransformCount); }

 private:
  static constexpr std::uint16_t bit(TransformId id) { return std::uint16_t(1u << id.code); }
  std::uint16_t bits_ = 0;
};

}  // namespace korvane

/*
 * Maps each reduction id to its kebab-case key and back, names the safety levels, and builds the
 * standard sets; lossless() asks the registry for each reduction's safety.
 */
#include "transforms/transform_id.h"

#include "transforms/registry.h"

namespace korvane {

namespace {
// Indexed by TransformId::code, so the order must match the enum's numbering.
constexpr std::array<std::string_view, kTransformCount> kKeys = {
    "calc-chain",     "conditional-formats", "used-range",           "shapes",
    "defined-names",  "empty-strings",       "external-links",       "used-range-aggressive",
    "pivot-cache-records", "data-model",
};
}  // namespace

// A linear scan over the ten ids; unmatched text yields nullopt.
std::optional<TransformId> TransformId::parse(std::string_view text) {
  for (TransformId id : kAllTransformIds) {
    if (id.key() == text) return id;
  }
  return std::nullopt;
}

std::string_view TransformId::key() const { return kKeys[code]; }

std::string_view safety_name(Safety safety) {
  switch (safety) {
    case Safety::Lossless: return "lossless";
    case Safety::VisiblyLossless: return "visibly_lossless";
    case Safety::Recoverable: return "recoverable";
    case Safety::RequiresRefresh: return "requires_refresh";
    case Safety::Destructive: return "destructive";
  }
  // Reached only for a value outside the five enumerators.
  return "";
}

TransformSet TransformSet::lossless() {
  TransformSet set;
  for (TransformId id : kAllTransformIds) {
    // Relies on Safety's numeric order: Lossless, VisiblyLossless and Recoverable qualify.
    if (transforms::transform_for(id).safety() <= Safety::Recoverable) set.insert(id);
  }
  return set;
}

TransformSet TransformSet::all() {
  TransformSet set;
  for (TransformId id : kAllTransformIds) set.insert(id);
  return set;
}

}  // namespace korvane

// The options of a run: destination, chosen reductions, resource limits,
// minimum saving and the stop test.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "transforms/transform_id.h"
#include "vocabulary/resource_limits.h"

namespace korvane {

struct BatchOptions {
  using Clock = std::chrono::steady_clock;

  explicit BatchOptions(std::filesystem::path destination) : output_dir(std::move(destination)) {}

  std::filesystem::path output_dir;
  std::optional<Clock::time_point> deadline;
  TransformSet selected = TransformSet::lossless();
  Limits limits;
  double min_saving_fraction = 0.02;
  std::shared_ptr<std::atomic<bool>> stop_flag;

  // True once the deadline has passed or the stop flag is set.
  bool stopped() const;
};

}  // namespace korvane

// Progress of long passes: the records they report and the callback that
// receives them and answers whether to go on. Shared by every layer.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace korvane {

// The four stages of one workbook: structure 0-5 %, reading 5-15 %,
// writing 15-85 %, verifying 85-100 %.
enum class Stage : std::uint8_t { Structure = 0, Reading = 1, Writing = 2, Verifying = 3 };

struct Progress {
  std::optional<std::string_view> part;  // for information only
  std::uint64_t done = 0;
  std::uint64_t total = 0;  // 0 when there is no unit size to tell
  Stage stage = Stage::Structure;
};

// What long operations report to. Answering false means stop: the caller
// fails at once with Error::Cancelled.
class ProgressCallback {
 public:
  virtual ~ProgressCallback() = default;
  virtual bool operator()(const Progress& progress) = 0;
  // The run's stop test, for operations that check it before reporting.
  virtual bool stopped() const = 0;
};

// A callback made of plain functions; for tools and tests.
class FunctionProgress final : public ProgressCallback {
 public:
  explicit FunctionProgress(std::function<bool(const Progress&)> report = {},
                            std::function<bool()> stopped = {})
      : report_(std::move(report)), stopped_(std::move(stopped)) {}
  bool operator()(const Progress& progress) override { return report_ ? report_(progress) : true; }
  bool stopped() const override { return stopped_ ? stopped_() : false; }

 private:
  std::function<bool(const Progress&)> report_;
  std::function<bool()> stopped_;
};

}  // namespace korvane

#include "support/exception_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane {
namespace {

TEST(ExceptionTextTest, AllocationFailuresReadOutOfMemory) {
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[] { throw std::bad_alloc(); }, "out of memory"},
      {[] { throw std::bad_array_new_length(); }, "out of memory"},
      {[] { std::vector<char>().reserve(std::vector<char>().max_size() + 1); }, "out of memory"},
      {[] { throw std::runtime_error("the sink broke"); }, "the sink broke"},
  };
  for (const auto& [raise, text] : cases) {
    try {
      raise();
      ADD_FAILURE() << "nothing was thrown for " << text;
    } catch (const std::exception& failure) {
      EXPECT_EQ(exception_text(failure), text) << failure.what();
    }
  }
}

}  // namespace
}  // namespace korvane

#include "support/exception_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane {
namespace {

// Only a refusal of memory, or a size too large to ask for, reads "out of
// memory": the other logic errors, kin of std::length_error, keep their
// own text.
TEST(ExceptionTextTest, AllocationFailuresAloneReadOutOfMemory) {
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[] { throw std::bad_alloc(); }, "out of memory"},
      {[] { throw std::bad_array_new_length(); }, "out of memory"},
      {[] { std::vector<char>().reserve(std::vector<char>().max_size() + 1); }, "out of memory"},
      {[] { throw std::runtime_error("the sink broke"); }, "the sink broke"},
      {[] { throw std::logic_error("a broken promise"); }, "a broken promise"},
      {[] { throw std::invalid_argument("no such reduction"); }, "no such reduction"},
      {[] { throw std::out_of_range("past the end"); }, "past the end"},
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

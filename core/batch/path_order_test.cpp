#include "batch/path_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace korvane::batch {
namespace {

TEST(PathOrderTest, SortsPieceByPiece) {
  // Each path sorts strictly before the next one.
  const std::vector<std::string> ascending = {
      "",          // no pieces at all
      "/",         // the root before everything
      "/a",
      "/a/b",
      ".",         // a leading "." before ".."
      "./a",
      "..",
      "../a",
      "A",         // upper case before lower case, byte by byte
      "a",
      "a/b",       // a folder's files before a longer name with the same start
      "a/b/c",
      "a.b",
      "a\xC3\xA9",  // bytes above 0x7F sort after ASCII
  };
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    EXPECT_TRUE(compare_paths(ascending[i], ascending[i + 1]) < 0) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_TRUE(compare_paths(ascending[i + 1], ascending[i]) > 0) << ascending[i + 1] << " > " << ascending[i];
  }
}

TEST(PathOrderTest, SpellingsOfOnePathAreEqual) {
  const std::pair<std::string, std::string> equal[] = {
      {"a/b", "a//b"},   {"a/b", "a/b/"},  {"a/b", "a/./b"}, {"a/b", "a/b/."},
      {"/a", "//a"},     {"/a", "/./a"},   {"./a", ".//a/"}, {"./a", "././a"},
  };
  for (const auto& [a, b] : equal) EXPECT_TRUE(same_path(a, b)) << a << " == " << b;

  const std::pair<std::string, std::string> different[] = {
      {"a", "./a"}, {"/a", "a"}, {"a/../b", "b"}, {"Book.xlsx", "book.xlsx"}, {"a/b", "a/c"},
  };
  for (const auto& [a, b] : different) EXPECT_FALSE(same_path(a, b)) << a << " != " << b;
}

TEST(PathOrderTest, SortingKeepsTheOrderOfEqualSpellings) {
  std::vector<std::filesystem::path> paths = {"b", "a//x", "a/x", "a.x", "a/x/"};
  std::stable_sort(paths.begin(), paths.end(), PathLess{});
  const std::vector<std::filesystem::path> expected = {"a//x", "a/x", "a/x/", "a.x", "b"};
  EXPECT_EQ(paths, expected);
}

TEST(PathOrderTest, LastNameIsAnOrdinaryPiece) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"a/Book.xlsx", "Book.xlsx"}, {"Book.xlsx", "Book.xlsx"}, {"a/b/", "b"}, {"a/b/.", "b"},
      {"/", std::nullopt},          {"", std::nullopt},         {".", std::nullopt}, {"a/..", std::nullopt},
  };
  for (const auto& [path, name] : cases) {
    const std::optional<std::string_view> found = last_name(path);
    EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, name) << path;
  }
}

}  // namespace
}  // namespace korvane::batch

/*
 * Table test of collisions. The cases show that names compare byte for byte, so letter case and
 * Unicode normalisation each make names differ, and that order comes from the path, not from the
 * queue.
 */
#include "batch/collisions.h"

#include <gtest/gtest.h>

namespace korvane::batch {
namespace {

using Paths = std::vector<std::string>;

TEST(CollisionsTest, EveryLaterHolderOfANameIsListedInPathOrder) {
  struct Case {
    const char* what;
    Paths files;
    Paths taken;
  };
  // In "folder before longer name", plain byte order would put "a.b/" first, since '.' sorts below
  // '/'. Yet "a/b/x.xlsx" is the one that holds the name, so path order ranks the folder "a"
  // before "a.b".
  const Case cases[] = {
      {"empty", {}, {}},
      {"distinct names", {"a/Book.xlsx", "a/Other.xlsx"}, {}},
      {"a before b", {"b/Book.xlsx", "a/Book.xlsx"}, {"b/Book.xlsx"}},
      {"third copy", {"c/Book.xlsx", "a/Book.xlsx", "b/Book.xlsx"}, {"b/Book.xlsx", "c/Book.xlsx"}},
      {"letter case differs", {"a/Book.xlsx", "b/book.xlsx"}, {}},
      // "e" + combining acute against the precomposed letter.
      {"normalisation differs", {"a/Caf\xC3\xA9.xlsx", "b/Cafe\xCC\x81.xlsx"}, {}},
      {"no file name", {"/", "a/..", "b/.."}, {}},
      {"folder before longer name", {"a.b/x.xlsx", "a/b/x.xlsx"}, {"a.b/x.xlsx"}},
      {"two spellings", {"a/Book.xlsx", "a//Book.xlsx"}, {"a//Book.xlsx"}},
  };
  for (const Case& c : cases) EXPECT_EQ(collisions(c.files), c.taken) << c.what;
}

}  // namespace
}  // namespace korvane::batch

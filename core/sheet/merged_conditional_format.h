// Joining conditionalFormatting elements that carry the same single rule
// into one element over the union of their ranges.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/cf_rules.h"
#include "support/xml/xml_event.h"

namespace korvane::sheet {

// A block of cells, 1-based, first not greater than last on each axis.
struct CellRectangle {
  std::uint32_t first_col = 0;
  std::uint32_t last_col = 0;
  std::uint32_t first_row = 0;
  std::uint32_t last_row = 0;
  auto operator<=>(const CellRectangle&) const = default;
};

// Whether every white-space separated reference of the sqref is one cell or
// one range of two cells (dollar signs allowed), so that merging it cannot
// lose a range. "A:A", "1:1", "A1:B2:C3" or an empty sqref do not qualify,
// nor a cell off the grid (row 0, a row past 1,048,576, a column past XFD),
// nor a sqref holding white space other than the space, tab, line feed and
// carriage return at which readers split it.
bool sqref_fully_parses(std::string_view sqref);

// Whether the block may join a merge group at all: its start tag carries no
// attribute but sqref (a pivot or other flag would be lost on the others),
// its sqref fully parses, and its tags pair up, its end tag closing what its
// start tag opened (leaving it out must not unpair the worksheet's).
bool block_may_merge(const CfBlock& block);

// Whether the block may join a merge group: one rule, and no other cfRule
// element nested in it, that may share an element (CfRule::mergeable),
// nothing beside it in the element but white space (no extension list,
// comment or text), and block_may_merge.
bool may_join_merge(const CfBlock& block);

// The rectangles of a sqref: each reference's first two pieces that parse
// are its corners; references where nothing parses are left out.
std::vector<CellRectangle> sqref_rectangles(std::string_view sqref);

// The rectangles sorted and joined where they share their columns and
// touch or overlap vertically, written as a sqref ("A1:B6 D1").
std::string merged_sqref(std::vector<CellRectangle> rectangles);

// The element that replaces a whole group: the first block's events with
// its sqref set to the merged ranges of all blocks and every cfRule's
// priority set to the smallest priority of the group (0 when no block has a
// rule). `blocks` must not be empty.
std::vector<xml::OwnedEvent> merged_conditional_format(const std::vector<const CfBlock*>& blocks);
// The same for candidates of one group: `element`'s events with the merged
// ranges of the candidates and their smallest priority. `candidates` must
// not be empty.
std::vector<xml::OwnedEvent> merged_conditional_format(const CfBlock& element,
                                                       const std::vector<const CfCandidate*>& candidates);

// What merged elements cover, rule by rule, so that the verification can
// prove that every block a merge left out still has its rule on each of its
// ranges, whatever the plan says.
class MergedCoverage {
 public:
  // Adds a merged element given as its markup; an element that is not one
  // conditional format with one rule covers nothing.
  void add(std::string_view markup);
  // Whether every range of the sqref lies inside a range of an added
  // element with a rule of this body. Call after the last add.
  bool covers(std::string_view body, std::string_view sqref);

 private:
  // Row spans (first row, last row; once sorted, the furthest last row so
  // far) by rule body, then by (first column, last column): a merge only
  // ever joins ranges over the same columns.
  using Spans = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  std::map<std::string, std::map<std::pair<std::uint32_t, std::uint32_t>, Spans>, std::less<>> spans_;
  bool sorted_ = false;
};

}  // namespace korvane::sheet

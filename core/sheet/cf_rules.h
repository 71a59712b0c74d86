// Conditional formatting as the worksheet scan keeps it: each
// conditionalFormatting element whole, and the rules read from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/xml/xml_event.h"

namespace korvane {

// One cfRule element.
struct CfRule {
  std::string type;  // the type attribute; empty when missing
  // The rule's XML without its priority attribute: two rules that differ
  // only in priority have equal bodies, which is how they are grouped.
  std::string body;
  std::uint32_t priority = 0;  // 0 when missing or not a number
  bool constant = true;        // every formula text is a literal

  // Constant, and of a type whose meaning does not depend on where the
  // rule's ranges start, so that rules can share one element.
  bool mergeable() const;
  friend bool operator==(const CfRule&, const CfRule&) = default;
};

// One conditionalFormatting element as scanned.
struct CfBlock {
  std::string sqref;                   // empty when missing
  std::vector<xml::OwnedEvent> events;  // start tag to end tag, both included
  std::vector<CfRule> rules;           // sheet::cf_rules of events
  friend bool operator==(const CfBlock&, const CfBlock&) = default;
};

// A conditionalFormatting element that may join a merge, as the worksheet
// scan holds it: what a merge takes from it besides its rule.
struct CfCandidate {
  std::uint32_t index = 0;     // its number among the worksheet element's conditionalFormatting children
  std::uint32_t priority = 0;  // of its one rule
  std::string sqref;
  friend bool operator==(const CfCandidate&, const CfCandidate&) = default;
};

// The candidates whose one rule has the same body, in document order, and
// the first one's element whole: a merge of them writes that element.
struct CfRuleGroup {
  CfBlock first;
  std::vector<CfCandidate> candidates;  // the first one's included
  friend bool operator==(const CfRuleGroup&, const CfRuleGroup&) = default;
};

namespace sheet {

// The rules of one conditionalFormatting element's events, in the order in
// which they end. A rule left open at the end is dropped.
std::vector<CfRule> cf_rules(const std::vector<xml::OwnedEvent>& events);
// The events written back as markup around their raw bytes; ill-formed
// UTF-8 becomes U+FFFD.
std::string serialize_events(const std::vector<xml::OwnedEvent>& events);
// A cfRule's priority as written: typed::read_number of it. Absent when it
// is not a sure number.
std::optional<std::uint32_t> cf_priority(std::string_view value);
// Whether one formula text is a literal: a number, a quoted string or a
// boolean.
bool is_constant_formula_text(std::string_view raw_text);

}  // namespace sheet
}  // namespace korvane

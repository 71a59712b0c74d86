/*
 * Reads the cfRule elements out of one conditionalFormatting element's event list. cf_rules walks
 * the events and opens a rule on a start tag. It records every event inside the rule while
 * note_rule_event tracks whether each formula text is a literal. On the end tag the collected
 * events are serialized into a body whose start tag lacks the priority attribute. mergeable and
 * is_constant_formula_text decide which rules may share an element.
 */
#include "sheet/cf_rules.h"

#include <array>
#include <optional>

#include "sheet/tag_edit.h"
#include "support/text.h"
#include "support/typed_values.h"
#include "support/xml/xml_attribute_values.h"
#include "support/xml/xml_pass.h"
#include "support/xml/xml_writer.h"

namespace korvane {

// The type compare is exact and case-sensitive, so "CellIs" is not mergeable.
bool CfRule::mergeable() const {
  static constexpr std::array<std::string_view, 10> kTypes = {
      "cellIs",          "endsWith",       "beginsWith",        "timePeriod",        "containsText",
      "containsBlanks", "containsErrors", "notContainsText", "notContainsBlanks", "notContainsErrors"};
  if (!constant) return false;
  for (const auto kind : kTypes) {
    if (type == kind) return true;
  }
  return false;
}

namespace sheet {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Decimal floating-point syntax: [sign] digits [. digits] [e [sign] digits],
// with at least one mantissa digit; or inf, infinity, nan in any case.
bool is_float_literal(std::string_view text) {
  // One sign is allowed before either a word or a number, so "-INF" passes.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  for (const std::string_view word : {"inf", "infinity", "nan"}) {
    if (text::equals_ignore_ascii_case(text, word)) return true;
  }
  std::size_t pos = 0;
  std::size_t digits = 0;
  while (pos < text.size() && is_digit(text[pos])) ++pos, ++digits;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    while (pos < text.size() && is_digit(text[pos])) ++pos, ++digits;
  }
  if (digits == 0) return false;
  // An exponent must have at least one digit: "1E+10" passes, "1e" fails.
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    const std::size_t exponent_start = pos;
    while (pos < text.size() && is_digit(text[pos])) ++pos;
    if (pos == exponent_start) return false;
  }
  // Any leftover byte fails: "1.2.3" stops at its second point and "0x10" at the x.
  return pos == text.size();
}

// True only when the text decodes as exactly one UTF-8 code point; a decoding failure gives false.
bool is_single_character(std::string_view text) {
  std::size_t pos = 0;
  return text::decode_utf8(text, pos) && pos == text.size();
}

// The rule's own tag rebuilt without its priority attribute, so that the
// way the source wrote its attributes does not split equal rules.
xml::OwnedEvent rule_tag_without_priority(const xml::Event& tag) { return without_attribute(tag, "priority"); }

// A rule between its start and end tags. constant starts true and only turns false; in_formula is
// true between a formula start tag and its end tag.
struct OpenRule {
  std::string type;
  std::uint32_t priority = 0;
  bool constant = true;
  bool in_formula = false;
  std::vector<xml::OwnedEvent> events;
};

// Type and priority of a cfRule tag.
OpenRule start_rule(const xml::Event& tag) {
  OpenRule rule;
  rule.type = attr(tag, "type").value_or("");
  const auto priority = attr(tag, "priority");
  // A missing or unreadable priority becomes 0.
  rule.priority = priority ? cf_priority(*priority).value_or(0) : 0;
  return rule;
}

CfRule finish_rule(OpenRule& rule) {
  // The type is moved out, so the open rule must not be read again afterwards.
  return CfRule{std::move(rule.type), serialize_events(rule.events), rule.priority, rule.constant};
}

// The bookkeeping of an event inside an open rule.
void note_rule_event(OpenRule& rule, const xml::Event& event) {
  // The local name is compared, so x:formula counts as a formula too.
  const bool formula = xml::local_name(event.name()) == "formula";
  switch (event.kind()) {
    case xml::EventKind::StartTag:
      // Only a start tag opens a formula; an empty <formula/> sees no text and keeps the rule
      // constant.
      if (formula) rule.in_formula = true;
      break;
    case xml::EventKind::EndTag:
      if (formula) rule.in_formula = false;
      break;
    case xml::EventKind::Text:
      // Each text event is judged alone, so text split by a comment counts as two literals.
      if (rule.in_formula && !is_constant_formula_text(event.raw())) rule.constant = false;
      break;
    case xml::EventKind::CData:
    case xml::EventKind::Reference:
      // CDATA or any reference inside a formula makes the rule non-constant whatever it holds,
      // e.g. "&#65;" or "&gt;".
      if (rule.in_formula) rule.constant = false;
      break;
    default:
      break;
  }
}

}  // namespace

std::optional<std::uint32_t> cf_priority(std::string_view value) {
  return typed::read_number(value);
}

bool is_constant_formula_text(std::string_view raw_text) {
  const std::string_view text = text::trim_white_space(raw_text);
  // Text that is only white space is not a literal.
  if (text.empty()) return false;
  if (is_float_literal(text)) return true;
  if (is_single_character(text)) return false;
  // A quoted string must have no quote inside it: "\"a b\"" and "\"\"" pass, "\"a\"b\"" fails.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"' &&
      text.substr(1, text.size() - 2).find('"') == std::string_view::npos) {
    return true;
  }
  // Booleans match in any case, e.g. "False".
  return text::equals_ignore_ascii_case(text, "true") || text::equals_ignore_ascii_case(text, "false");
}

std::vector<CfRule> cf_rules(const std::vector<xml::OwnedEvent>& events) {
  std::vector<CfRule> rules;
  std::optional<OpenRule> open;
  for (const xml::OwnedEvent& owned : events) {
    const xml::Event event = owned.view();
    const bool is_tag = event.is_start_or_empty_tag() || event.kind() == xml::EventKind::EndTag;
    const bool is_rule = is_tag && xml::local_name(event.name()) == "cfRule";
    if (is_rule && event.kind() == xml::EventKind::StartTag) {
      // Events collected for the discarded rule, its start tag included, are lost too.
      open = start_rule(event);  // a rule still open is discarded
      open->events.push_back(rule_tag_without_priority(event));
    } else if (is_rule && event.kind() == xml::EventKind::EmptyTag) {
      OpenRule single = start_rule(event);
      single.events.push_back(rule_tag_without_priority(event));
      rules.push_back(finish_rule(single));
    } else if (is_rule && event.kind() == xml::EventKind::EndTag) {
      // An end tag with no open rule is skipped.
      if (!open) continue;
      // The end tag is kept as written; only the start tag is rebuilt.
      open->events.push_back(owned);
      rules.push_back(finish_rule(*open));
      open.reset();
    } else if (open) {
      note_rule_event(*open, event);
      open->events.push_back(owned);
    }
  }
  return rules;
}

std::string serialize_events(const std::vector<xml::OwnedEvent>& events) {
  std::string bytes;
  for (const xml::OwnedEvent& event : events) xml::append_event(bytes, event.view());
  return text::to_valid_utf8(bytes);
}

}  // namespace sheet
}  // namespace korvane

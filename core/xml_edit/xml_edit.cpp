#include "xml_edit/xml_edit.h"

#include "support/text.h"
#include "support/xml/xml_escape.h"
#include "support/xml/xml_event.h"
#include "support/xml/xml_syntax.h"
#include "xml_edit/xml_tags.h"

namespace korvane::xml_edit {

namespace {

constexpr std::size_t npos = std::string_view::npos;

constexpr bool is_ascii_blank(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

struct RawValue {
  std::size_t name_start;   // offset of the counted occurrence of the name
  std::size_t value_start;  // first byte after the opening quote
  std::size_t value_end;    // offset of the closing quote
};

// The first occurrence of `name` that stands outside quoted values, starts
// the tag or follows white space, and is followed by '=' (white space
// allowed around it). Values are skipped, so a name written inside another
// attribute's value never counts.
std::optional<RawValue> find_raw_attribute(std::string_view tag, std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (std::size_t at = 0; at < tag.size();) {
    const char c = tag[at];
    if (c == '"' || c == '\'') {
      const std::size_t close = tag.find(c, at + 1);
      if (close == npos) return std::nullopt;
      at = close + 1;
      continue;
    }
    const bool starts_word = at == 0 || text::white_space_length_before(tag, at) != 0;
    if (!starts_word || !tag.substr(at).starts_with(name)) {
      ++at;
      continue;
    }
    const std::size_t after = text::skip_white_space(tag, at + name.size());
    if (after >= tag.size() || tag[after] != '=') {
      at += name.size();
      continue;
    }
    const std::size_t quote_at = text::skip_white_space(tag, after + 1);
    if (quote_at >= tag.size() || (tag[quote_at] != '"' && tag[quote_at] != '\'')) return std::nullopt;
    const std::size_t close = tag.find(tag[quote_at], quote_at + 1);
    if (close == npos) return std::nullopt;
    return RawValue{at, quote_at + 1, close};
  }
  return std::nullopt;
}

// The attribute of that name as readers of the tag take it (the first
// well-formed one), in the same offsets. The root's attributes are edited
// where readers see them: the byte search can take a name inside a value
// when a quote stands in another attribute's name, and misses a name
// written right after the value before it.
std::optional<RawValue> read_attribute(std::string_view tag, std::string_view name) {
  if (tag.size() < 2) return std::nullopt;
  const xml::Event start(xml::EventKind::StartTag, tag.substr(1, tag.size() - 2));
  const auto found = start.attribute(name);
  if (!found) return std::nullopt;
  const auto value_start = static_cast<std::size_t>(found->raw_value.data() - tag.data());
  return RawValue{found->name_position + 1, value_start, value_start + found->raw_value.size()};
}

// The root element's start tag: the first tag of the part.
Result<Tag> find_root_start_tag(std::string_view part) {
  if (!text::is_valid_utf8(part)) return Error::invalid_package("XML part is not valid UTF-8");
  TagReader reader(part);
  auto first = reader.next();
  if (!first.ok()) {
    if (first.error() == Unterminated::Tag) return Error::invalid_package("unterminated root start tag");
    return unterminated_error(first.error());
  }
  if (!first->has_value() || (*first)->closing) return Error::invalid_package("XML part has no elements");
  return **first;
}

std::string concat(std::string_view a, std::string_view b, std::string_view c = {}, std::string_view d = {}) {
  std::string result;
  result.reserve(a.size() + b.size() + c.size() + d.size());
  result.append(a).append(b).append(c).append(d);
  return result;
}

}  // namespace

std::optional<std::string_view> raw_attribute(std::string_view tag, std::string_view name) {
  const auto found = find_raw_attribute(tag, name);
  if (!found) return std::nullopt;
  return tag.substr(found->value_start, found->value_end - found->value_start);
}

Result<std::string> set_root_attribute(std::string_view part, std::string_view name, std::string_view value) {
  KORVANE_ASSIGN_OR_RETURN(const Tag root, find_root_start_tag(part));
  if (root.empty) return Error::invalid_package("root element is self-closing");
  const std::string_view tag = root.text_in(part);
  if (const auto found = read_attribute(tag, name)) {
    return concat(part.substr(0, root.start + found->value_start), value,
                  part.substr(root.start + found->value_end));
  }
  const std::size_t close = root.end - 1;  // the '>'
  return concat(part.substr(0, close), concat(" ", name, "=\"", value), "\"", part.substr(close));
}

Result<std::optional<std::string>> remove_root_attribute(std::string_view part, std::string_view name) {
  KORVANE_ASSIGN_OR_RETURN(const Tag root, find_root_start_tag(part));
  const std::string_view tag = root.text_in(part);
  const auto found = read_attribute(tag, name);
  if (!found) return std::optional<std::string>();
  std::size_t removal = found->name_start;
  // The blanks before the name go with it, unless the value's closing quote
  // is followed directly by more of the tag (`a="1"b="2"`, or a form feed,
  // which readers take as part of the next name): then they stay, so that
  // what follows never joins the name before.
  const std::string_view rest = tag.substr(found->value_end + 1);
  const bool followed_by_markup =
      !rest.empty() && !xml::is_xml_space(rest.front()) && rest.front() != '>' && !rest.starts_with("/>");
  // Nor do the blanks reach into the element's name, which readers end
  // only at XML white space (a form feed is part of the name).
  const std::size_t name_end = 1 + xml::Event(xml::EventKind::StartTag, tag.substr(1)).name_length();
  if (!followed_by_markup) {
    while (removal > name_end && is_ascii_blank(tag[removal - 1])) --removal;
  }
  return std::optional<std::string>(
      concat(part.substr(0, root.start + removal), part.substr(root.start + found->value_end + 1)));
}

Status scan_elements(std::string_view text, std::string_view local_name,
                     const std::function<void(const ScannedElement&)>& visit) {
  TagReader reader(text);
  auto failed = [](Unterminated what) {
    return what == Unterminated::Tag ? Error::invalid_package("unterminated XML start tag") : unterminated_error(what);
  };
  for (;;) {
    auto tag = reader.next();
    if (!tag.ok()) return failed(tag.error());
    if (!tag->has_value()) return {};
    const Tag start = **tag;
    if (start.closing || start.local_name() != local_name) continue;
    std::size_t element_end = start.end;
    // Elements of the same name nest; the element ends with the end tag
    // that closes its own start tag.
    for (std::size_t depth = start.empty ? 0 : 1; depth > 0;) {
      auto inner = reader.next();
      if (!inner.ok()) return failed(inner.error());
      if (!inner->has_value()) return Error::invalid_package("unterminated XML element");
      const Tag& next = **inner;
      if (next.name != start.name || next.empty) continue;
      depth = next.closing ? depth - 1 : depth + 1;
      element_end = next.end;
    }
    visit(ScannedElement{Span{start.start, element_end}, start.text_in(text)});
  }
}

Result<std::optional<std::string>> remove_content_type_override(std::string_view part, std::string_view target) {
  while (!target.empty() && target.front() == '/') target.remove_prefix(1);
  const std::string wanted = concat("/", target);
  if (!text::is_valid_utf8(part)) return Error::invalid_package("package metadata part is not valid UTF-8");
  std::vector<Span> spans;
  KORVANE_TRY(scan_elements(part, "Override", [&](const ScannedElement& element) {
    const auto name = raw_attribute(element.start_tag, "PartName");
    if (name && text::equals_ignore_ascii_case(decode(*name), wanted)) spans.push_back(element.span);
  }));
  if (spans.empty()) return std::optional<std::string>();
  return std::optional<std::string>(cut(part, spans));
}

std::size_t Cutter::kept_before(const Span& span) const {
  std::size_t start = span.start;
  while (start > pos_ && is_ascii_blank(text_[start - 1])) --start;
  return start;
}

namespace {

// Hands each piece of the text that a cut keeps, in order, to `keep`.
template <typename Keep>
void for_each_kept(std::string_view text, const std::vector<Span>& spans, Keep keep) {
  Cutter cutter(text);
  for (const Span& span : spans) cutter.cut(span, keep);
  cutter.finish(keep);
}

}  // namespace

std::size_t cut_length(std::string_view text, const std::vector<Span>& spans) {
  std::size_t length = 0;
  for_each_kept(text, spans, [&length](std::string_view piece) { length += piece.size(); });
  return length;
}

std::string cut(std::string_view text, const std::vector<Span>& spans) {
  std::string result;
  result.reserve(cut_length(text, spans));
  for_each_kept(text, spans, [&result](std::string_view piece) { result.append(piece); });
  return result;
}

std::string decode(std::string_view text) {
  auto decoded = xml::unescape(text);
  return decoded.ok() ? std::move(decoded).value() : std::string(text);
}

}  // namespace korvane::xml_edit

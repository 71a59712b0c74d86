#include "xml_edit/xml_edit.h"

#include "support/text.h"
#include "support/xml/xml_escape.h"

namespace korvane::xml_edit {

namespace {

constexpr std::size_t npos = std::string_view::npos;

constexpr bool is_ascii_blank(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

struct RawValue {
  std::size_t name_start;   // offset of the counted occurrence of the name
  std::size_t value_start;  // first byte after the opening quote
  std::size_t value_end;    // offset of the closing quote
};

std::optional<RawValue> find_raw_attribute(std::string_view tag, std::string_view name) {
  if (name.empty()) return std::nullopt;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = tag.find(name, from);
    if (at == npos) return std::nullopt;
    const bool starts_word = at == 0 || text::white_space_length_before(tag, at) != 0;
    const std::size_t after = text::skip_white_space(tag, at + name.size());
    if (!starts_word || after >= tag.size() || tag[after] != '=') {
      from = at + 1;
      continue;
    }
    const std::size_t quote_at = text::skip_white_space(tag, after + 1);
    if (quote_at >= tag.size() || (tag[quote_at] != '"' && tag[quote_at] != '\'')) return std::nullopt;
    const std::size_t close = tag.find(tag[quote_at], quote_at + 1);
    if (close == npos) return std::nullopt;
    return RawValue{at, quote_at + 1, close};
  }
}

struct RootTag {
  std::size_t start;  // the '<'
  std::size_t end;    // the '>'
};

Result<RootTag> find_root_start_tag(std::string_view part) {
  if (!text::is_valid_utf8(part)) return Error::invalid_package("XML part is not valid UTF-8");
  std::size_t pos = 0;
  for (;;) {
    const std::size_t open = part.find('<', pos);
    if (open == npos) return Error::invalid_package("XML part has no elements");
    if (open + 1 < part.size() && (part[open + 1] == '?' || part[open + 1] == '!')) {
      const std::size_t close = part.find('>', open);
      if (close == npos) return Error::invalid_package("unterminated XML prologue");
      pos = close + 1;
      continue;
    }
    const std::size_t close = tag_end(part, open);
    if (close == npos) return Error::invalid_package("unterminated root start tag");
    return RootTag{open, close};
  }
}

std::string concat(std::string_view a, std::string_view b, std::string_view c = {}, std::string_view d = {}) {
  std::string result;
  result.reserve(a.size() + b.size() + c.size() + d.size());
  result.append(a).append(b).append(c).append(d);
  return result;
}

}  // namespace

std::size_t tag_end(std::string_view text, std::size_t open) {
  char quote = 0;
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return npos;
}

std::optional<std::string_view> raw_attribute(std::string_view tag, std::string_view name) {
  const auto found = find_raw_attribute(tag, name);
  if (!found) return std::nullopt;
  return tag.substr(found->value_start, found->value_end - found->value_start);
}

Result<std::string> set_root_attribute(std::string_view part, std::string_view name, std::string_view value) {
  KORVANE_ASSIGN_OR_RETURN(const RootTag root, find_root_start_tag(part));
  const std::string_view tag = part.substr(root.start, root.end - root.start + 1);
  if (tag.ends_with("/>")) return Error::invalid_package("root element is self-closing");
  if (const auto found = find_raw_attribute(tag, name)) {
    return concat(part.substr(0, root.start + found->value_start), value,
                  part.substr(root.start + found->value_end));
  }
  return concat(part.substr(0, root.end), concat(" ", name, "=\"", value), "\"", part.substr(root.end));
}

Result<std::optional<std::string>> remove_root_attribute(std::string_view part, std::string_view name) {
  KORVANE_ASSIGN_OR_RETURN(const RootTag root, find_root_start_tag(part));
  const std::string_view tag = part.substr(root.start, root.end - root.start + 1);
  const auto found = find_raw_attribute(tag, name);
  if (!found) return std::optional<std::string>();
  const std::size_t name_at = tag.substr(0, found->value_start).rfind(name);
  if (name_at == npos) return Error::invalid_package("attribute name vanished");
  std::size_t removal = name_at;
  while (removal > 0 && is_ascii_blank(tag[removal - 1])) --removal;
  return std::optional<std::string>(
      concat(part.substr(0, root.start + removal), part.substr(root.start + found->value_end + 1)));
}

Status scan_elements(std::string_view text, std::string_view local_name,
                     const std::function<void(const ScannedElement&)>& visit) {
  std::size_t pos = 0;
  for (;;) {
    const std::size_t open = text.find('<', pos);
    if (open == npos) return {};
    std::size_t name_end = open + 1;
    while (name_end < text.size() && text[name_end] != '/' && text[name_end] != '>' &&
           text::white_space_length(text, name_end) == 0) {
      ++name_end;
    }
    const std::string_view qualified = text.substr(open + 1, name_end - open - 1);
    const std::size_t colon = qualified.rfind(':');
    const std::string_view local = colon == npos ? qualified : qualified.substr(colon + 1);
    const bool special = !qualified.empty() && (qualified[0] == '!' || qualified[0] == '/' || qualified[0] == '?');
    if (local != local_name || special) {
      pos = open + 1;
      continue;
    }
    const std::size_t start_tag_close = text.find('>', open);
    if (start_tag_close == npos) return Error::invalid_package("unterminated XML start tag");
    const std::string_view start_tag = text.substr(open, start_tag_close - open + 1);
    std::size_t element_end = start_tag_close + 1;
    if (!start_tag.ends_with("/>")) {
      const std::string end_tag = concat("</", qualified, ">");
      const std::size_t end_at = text.find(end_tag, open);
      if (end_at == npos) return Error::invalid_package("unterminated XML element");
      element_end = end_at + end_tag.size();
    }
    visit(ScannedElement{Span{open, element_end}, start_tag});
    pos = element_end;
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

std::string cut(std::string_view text, const std::vector<Span>& spans) {
  std::string result;
  result.reserve(text.size());
  std::size_t pos = 0;
  for (const Span& span : spans) {
    std::size_t start = span.start;
    while (start > pos && is_ascii_blank(text[start - 1])) --start;
    result.append(text.substr(pos, start - pos));
    pos = span.end;
  }
  if (pos < text.size()) result.append(text.substr(pos));
  return result;
}

std::string decode(std::string_view text) {
  auto decoded = xml::unescape(text);
  return decoded.ok() ? std::move(decoded).value() : std::string(text);
}

}  // namespace korvane::xml_edit

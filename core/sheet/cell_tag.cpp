#include "sheet/cell_tag.h"

#include <array>

#include "sheet/worksheet_tags.h"
#include "support/typed_values.h"
#include "support/xml/xml_attribute_values.h"
#include "support/xml/xml_syntax.h"

namespace korvane::sheet {

namespace {

// The values of a c tag's r, s and t, where it has them.
struct CellAttributes {
  std::optional<std::string_view> r;
  std::optional<std::string_view> s;
  std::optional<std::string_view> t;
};

// The bytes that stop the walk over a value: the quotes, and those that
// normalizing would change.
constexpr auto kValueStop = [] {
  std::array<bool, 256> table{};
  table['"'] = table['\''] = table['&'] = table['\t'] = table['\n'] = table['\r'] = true;
  return table;
}();

// Attribute names are a byte or a few: a loop costs less than memcmp.
bool same_bytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Calls on_value(name, value) for each attribute of a tag whose attributes
// are all written plainly: each a name, '=' and a quoted value that
// normalizing leaves as it is, with nothing malformed and no name repeated.
// False, perhaps after some calls, for any other tag, whose attributes the
// general walk reads. Almost every cell and row is written so.
template <class OnValue>
bool read_plain_values(std::string_view raw, std::size_t name_length, OnValue on_value) {
  constexpr std::size_t kMostNames = 8;
  // Left uninitialised: this runs for every cell, and only the first
  // name_count entries are read.
  std::size_t name_starts[kMostNames];
  std::size_t name_lengths[kMostNames];
  std::size_t name_count = 0;
  std::size_t i = name_length;
  for (;;) {
    while (i < raw.size() && xml::is_xml_space(raw[i])) ++i;
    if (i == raw.size()) return true;
    const std::size_t key_start = i;
    while (i < raw.size() && raw[i] != '=' && !xml::is_xml_space(raw[i])) ++i;
    if (i == key_start || i + 1 >= raw.size() || raw[i] != '=') return false;
    const char quote = raw[i + 1];
    if (quote != '"' && quote != '\'') return false;
    const std::string_view key = raw.substr(key_start, i - key_start);
    const std::size_t value_start = i + 2;
    i = value_start;
    // One walk finds the closing quote and any byte that normalizing would
    // change.
    for (;;) {
      while (i < raw.size() && !kValueStop[static_cast<unsigned char>(raw[i])]) ++i;
      if (i == raw.size()) return false;
      if (raw[i] == quote) break;
      if (raw[i] != '"' && raw[i] != '\'') return false;
      ++i;
    }
    const std::string_view value = raw.substr(value_start, i - value_start);
    ++i;
    if (name_count == kMostNames) return false;
    for (std::size_t n = 0; n < name_count; ++n) {
      if (same_bytes(raw.substr(name_starts[n], name_lengths[n]), key)) return false;
    }
    name_starts[name_count] = key_start;
    name_lengths[name_count] = key.size();
    ++name_count;
    on_value(key, value);
  }
}

}  // namespace

CellTag CellTagReader::read(const xml::Event& tag) {
  CellAttributes values;
  const bool plain = read_plain_values(tag.raw(), tag.name_length(), [&](std::string_view key, std::string_view value) {
    if (key == "r") values.r = value;
    if (key == "s") values.s = value;
    if (key == "t") values.t = value;
  });
  if (!plain) {
    values = CellAttributes();
    auto attributes = tag.attributes();
    while (auto item = attributes.next()) {
      if (!item->ok()) continue;
      const xml::Attribute& attribute = item->value();
      if (attribute.name == "r" && !values.r) {
        values.r = xml::normalized_value(attribute.raw_value, r_scratch_);
      } else if (attribute.name == "s" && !values.s) {
        values.s = xml::normalized_value(attribute.raw_value, s_scratch_);
      } else if (attribute.name == "t" && !values.t) {
        values.t = xml::normalized_value(attribute.raw_value, t_scratch_);
      }
    }
  }
  const auto& [r, s, t] = values;
  CellTag cell;
  if (r) cell.position = parse_ref(*r);
  cell.style = style_value(s);
  cell.has_style = s.has_value();
  cell.shared_string = t == "s";
  return cell;
}

RowTag read_row_tag(const xml::Event& row) {
  std::optional<std::string_view> r;
  std::optional<std::string_view> s;
  std::optional<std::string_view> custom_format;
  RowTag read;
  const bool plain = read_plain_values(row.raw(), row.name_length(), [&](std::string_view key, std::string_view value) {
    if (key == "r") r = value;
    if (key == "s") s = value;
    if (key == "customFormat") custom_format = value;
    if (is_row_setting(key)) read.has_settings = true;
  });
  // The general walk's values live in these until the row is read.
  std::string r_scratch;
  std::string s_scratch;
  std::string custom_scratch;
  if (!plain) {
    r = xml::attr_view(row, "r", r_scratch);
    s = xml::attr_view(row, "s", s_scratch);
    custom_format = xml::attr_view(row, "customFormat", custom_scratch);
    read.has_settings = row_has_settings(row);
  }
  read.number = r ? typed::read_number(*r) : std::nullopt;
  read.listed_style = s ? typed::read_number(*s) : std::nullopt;
  read.style = row_style_of(custom_format, s);
  return read;
}

}  // namespace korvane::sheet

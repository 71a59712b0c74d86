// The category of a package member, from its name and content type. Other
// modules compare the labels, so they are fixed texts.
#pragma once

#include <optional>
#include <string_view>

namespace korvane::opc {

namespace labels {
inline constexpr std::string_view directory = "directory";
inline constexpr std::string_view package = "package";
inline constexpr std::string_view pivot_cache_definition = "pivot_cache_definition";
inline constexpr std::string_view pivot_cache_records = "pivot_cache_records";
inline constexpr std::string_view pivot_table = "pivot_table";
inline constexpr std::string_view worksheet = "worksheet";
inline constexpr std::string_view shared_strings = "shared_strings";
inline constexpr std::string_view styles = "styles";
inline constexpr std::string_view image = "image";
inline constexpr std::string_view data_model = "data_model";
inline constexpr std::string_view calc_chain = "calc_chain";
inline constexpr std::string_view external_link = "external_link";
inline constexpr std::string_view chart = "chart";
inline constexpr std::string_view drawing = "drawing";
inline constexpr std::string_view embedding = "embedding";
inline constexpr std::string_view revision = "revision";
inline constexpr std::string_view vba = "vba";
inline constexpr std::string_view comments = "comments";
inline constexpr std::string_view table = "table";
inline constexpr std::string_view theme = "theme";
inline constexpr std::string_view custom_xml = "custom_xml";
inline constexpr std::string_view printer_settings = "printer_settings";
inline constexpr std::string_view workbook = "workbook";
inline constexpr std::string_view other = "other";
}  // namespace labels

// The first matching rule decides, so the order of the rules matters: a
// chart's content type also names "drawing", a macro-enabled workbook's names
// "macro" and is therefore "vba". A member without content type is tested as
// the empty text. Returns one of the labels above.
std::string_view category(std::string_view name, std::optional<std::string_view> content_type);

}  // namespace korvane::opc

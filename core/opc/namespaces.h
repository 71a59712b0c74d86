// Namespace names and relationship types that the package rules compare
// with, exactly as the Office Open XML standard spells them.
#pragma once

#include <string_view>

namespace korvane::opc::ns {

// Open Packaging Conventions.
inline constexpr std::string_view content_types = "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr std::string_view package_relationships =
    "http://schemas.openxmlformats.org/package/2006/relationships";

// Transitional SpreadsheetML and its office-document relationships.
inline constexpr std::string_view spreadsheet_main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view office_relationships =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view office_document_type =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";

}  // namespace korvane::opc::ns

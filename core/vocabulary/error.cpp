/*
 * Builds and renders Error values. Each factory pairs a Kind with detail text, and io and zip take
 * that text out of their IoError or ZipError. display puts a prefix chosen by kind before the
 * text. The named builders at the end give the package readers fixed texts under InvalidPackage,
 * Unsupported or ResourceLimit.
 */
#include "vocabulary/error.h"

#include <ostream>

namespace korvane {

Error Error::io(IoError error) { return Error(Kind::Io, std::move(error.text)); }
Error Error::zip(ZipError error) { return Error(Kind::Zip, std::move(error.text)); }
Error Error::invalid_package(std::string text) { return Error(Kind::InvalidPackage, std::move(text)); }
Error Error::message(std::string text) { return Error(Kind::Message, std::move(text)); }
Error Error::unsupported(std::string text) { return Error(Kind::Unsupported, std::move(text)); }
Error Error::resource_limit(std::string what) { return Error(Kind::ResourceLimit, std::move(what)); }
Error Error::verification(std::string text) { return Error(Kind::Verification, std::move(text)); }
Error Error::not_workbook(std::string advice) { return Error(Kind::NotWorkbook, std::move(advice)); }
Error Error::cancelled() { return Error(Kind::Cancelled, {}); }

std::string Error::display() const {
  switch (kind_) {
    case Kind::Io: return "I/O error: " + detail_;
    case Kind::Zip: return "invalid ZIP: " + detail_;
    case Kind::InvalidPackage: return "invalid package: " + detail_;
    // Message shows its text bare, so its factory's text must read as a whole sentence.
    case Kind::Message: return detail_;
    case Kind::Unsupported: return "unsupported input: " + detail_;
    case Kind::ResourceLimit: return "resource limit exceeded: " + detail_;
    case Kind::Verification: return "verification failed: " + detail_;
    case Kind::NotWorkbook: return "not an Excel workbook: " + detail_;
    // Cancelled ignores detail, which its factory leaves empty.
    case Kind::Cancelled: return "operation cancelled";
  }
  // Reached only for a kind_ outside the enumerators, which then shows the bare detail.
  return detail_;
}

std::ostream& operator<<(std::ostream& out, const Error& error) { return out << error.display(); }

Error workbook_part_missing() { return Error::invalid_package("workbook part missing"); }
Error non_utf8_member_name() { return Error::unsupported("non-UTF-8 member name"); }
Error override_not_absolute() { return Error::invalid_package("override must use absolute part name"); }
Error missing_root_relationships() { return Error::invalid_package("missing root relationships"); }
Error missing_workbook_relationships() { return Error::invalid_package("missing workbook relationships"); }
Error sheet_missing_relationship() { return Error::invalid_package("sheet refers to missing relationship"); }
Error invalid_sheet_id() { return Error::invalid_package("invalid sheetId"); }
Error metadata_size_overflow() { return Error::resource_limit("metadata size overflow"); }

}  // namespace korvane

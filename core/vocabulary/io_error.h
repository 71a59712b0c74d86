// The text form of an operating-system I/O failure, as users read it:
// "<system description> (os error N)", or one of the library's own texts.
#pragma once

#include <string>
#include <string_view>

namespace korvane {

struct IoError {
  std::string text;
  int os_code = 0;  // errno value, 0 when the failure did not come from the system

  // "No such file or directory (os error 2)".
  static IoError from_errno(int code);
  // A read that reached the end of the file before the bytes it needed.
  static IoError unexpected_eof();
  // A write call that wrote nothing: "failed to write whole buffer".
  static IoError write_zero();
  // A failure described by the library itself ("Invalid checksum", ...).
  static IoError other(std::string text);

  // The same failure naming the file or folder it befell: the text
  // followed by ` at path "PATH"`, with `path` as the caller gives it, its
  // bytes or its display_path. The two read the same wherever the text is
  // shown: messages and reports show bytes that are not UTF-8 as U+FFFD,
  // as display_path does.
  IoError at_path(std::string_view path) const;
};

}  // namespace korvane

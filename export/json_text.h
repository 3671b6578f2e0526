// JSON text: strings that are always valid UTF-8, for the sheets' JSON and
// zamtool's --json output.
#pragma once

#include <string>
#include <string_view>

namespace zamexport {

// True when text is well-formed UTF-8.
bool ExportIsUtf8(std::string_view text);

// text as a JSON string literal, quotes included, always valid UTF-8: bytes
// that are not UTF-8 become U+FFFD.
std::string ExportJsonString(std::string_view text);

// The bytes of text as a JSON array of numbers, for names that are not UTF-8.
std::string ExportJsonBytes(std::string_view text);

inline const char* ExportJsonBool(bool value) { return value ? "true" : "false"; }

}  // namespace zamexport

// JSON pieces for zamtool's --json output.
#pragma once

#include <string>
#include <string_view>

// True when text is well-formed UTF-8.
bool ZamtoolIsUtf8(std::string_view text);

// text as a JSON string literal, quotes included, always valid UTF-8: bytes
// that are not UTF-8 become U+FFFD.
std::string ZamtoolJsonString(std::string_view text);

// The bytes of text as a JSON array of numbers, for names that are not UTF-8.
std::string ZamtoolJsonBytes(std::string_view text);

inline const char* ZamtoolJsonBool(bool value) { return value ? "true" : "false"; }

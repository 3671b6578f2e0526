// Writing decoded bytes exactly as they are, for the --raw exports.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Writes bytes to path; false, with why set, when the file cannot be written.
bool ZamtoolWriteRaw(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                     std::string& why);

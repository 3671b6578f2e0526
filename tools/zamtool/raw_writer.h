// Writing decoded bytes exactly as they are, for the raw output format.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

// Writes bytes to path; false, with why set, when the file cannot be written.
bool ZamtoolWriteRaw(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                     std::string& why);

// Reading a file whole into memory, with its first bytes checked before the
// rest is read, so that a file larger than any stream of the formats is
// refused at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Bytes read before the size of the file is judged: enough for zam_detect.
inline constexpr std::size_t kFileHeadBytes = 16;

// Reads path into image. The file is only read. Returns ZAM_OK, or:
//   ZAM_ERROR_FILE_OPEN       no regular file, or it cannot be opened or read
//                             (why says what the system said)
//   ZAM_ERROR_FILE_TOO_LARGE  larger than ZAM_MAX_FILE_SIZE, its first bytes
//                             those of a stream
//   ZAM_ERROR_UNKNOWN_FORMAT  larger than ZAM_MAX_FILE_SIZE and no stream at all
//   ZAM_ERROR_NO_MEMORY       no memory for the image
// Only the first kFileHeadBytes are read of a file that is refused for its size.
int ReadFileImage(const std::filesystem::path& path, std::vector<std::uint8_t>& image,
                  std::string& why);

/*
 * Writes a span of bytes to a file, replacing its former contents.
 */
#include "raw_writer.h"

#include <fstream>

bool ZamtoolWriteRaw(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                     std::string& why)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes, so the one check below covers open, write and flush.
    out.close();
    if (!out) {
        why = "cannot be written";
        return false;
    }
    return true;
}

/*
 * Reads a regular file through one open handle in two steps: a short head, enough to choose the
 * error code for an oversized file, then the rest once the image has its size. On every failure
 * the image is left empty, and the handle closes on each return path.
 */
#include "file_image.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include <zamdecoder/zamdecoder.h>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

int FileImageSystemError(std::string& why, int error)
{
    why = std::strerror(error);
    return ZAM_ERROR_FILE_OPEN;
}

bool FileImageRead(std::FILE* file, std::uint8_t* into, std::size_t count)
{
    // A short read counts as failure; a count of 0 succeeds, so an empty file gives ZAM_OK and an
    // empty image.
    return std::fread(into, 1, count, file) == count;
}

}  // namespace

int ReadFileImage(const std::filesystem::path& path, std::vector<std::uint8_t>& image,
                  std::string& why)
{
    image.clear();
    why.clear();
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return FileImageSystemError(why, errno);
    // The size of what was opened, not of what the path names by now.
    struct stat status {};
    if (fstat(fileno(file.get()), &status) != 0)
        return FileImageSystemError(why, errno);
    if (S_ISDIR(status.st_mode))
        return FileImageSystemError(why, EISDIR);
    if (!S_ISREG(status.st_mode)) {
        why = "not a regular file";
        return ZAM_ERROR_FILE_OPEN;
    }
    const auto size = static_cast<unsigned long long>(status.st_size);

    std::uint8_t head[kFileHeadBytes];
    // A 10-byte file gives a 10-byte head, and the second read then asks for nothing.
    const std::size_t headBytes = static_cast<std::size_t>(std::min<unsigned long long>(size, sizeof head));
    // An early end of file sets no errno, so EIO stands in for it.
    if (!FileImageRead(file.get(), head, headBytes))
        return FileImageSystemError(why, std::ferror(file.get()) ? errno : EIO);
    if (size > static_cast<unsigned long long>(ZAM_MAX_FILE_SIZE))
        return zam_detect(head, headBytes) != ZAM_KIND_NONE ? ZAM_ERROR_FILE_TOO_LARGE
                                                            : ZAM_ERROR_UNKNOWN_FORMAT;

    try {
        image.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        // With why still empty, ErrorCauseText falls back on the library's text for the code.
        return ZAM_ERROR_NO_MEMORY;
    } catch (const std::length_error&) {
        return ZAM_ERROR_NO_MEMORY;
    }
    // The handle already stands past the head, so these bytes are copied, not read again.
    std::copy(head, head + headBytes, image.begin());
    if (!FileImageRead(file.get(), image.data() + headBytes, image.size() - headBytes)) {
        image.clear();
        return FileImageSystemError(why, std::ferror(file.get()) ? errno : EIO);
    }
    return ZAM_OK;
}

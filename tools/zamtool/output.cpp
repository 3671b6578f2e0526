/*
 * Looks up an output format by name and writes a set of pictures through that format's function
 * pointer. The folder and any name clashes are settled before the first write, then several
 * threads take pictures from a shared counter. Failures are collected per picture and reported
 * after all threads have joined.
 */
#include "output.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "open_file.h"
#include "png_writer.h"
#include "raw_writer.h"

namespace {

bool ZamtoolWritePng(const std::filesystem::path& path, const ZamtoolPicture& picture, std::string& why)
{
    return ZamtoolWriteIndexedPng(path, picture.width, picture.height, picture.bitDepth,
                                  picture.palette, picture.indices, picture.transparent, why);
}

bool ZamtoolWriteDecoded(const std::filesystem::path& path, const ZamtoolPicture& picture,
                         std::string& why)
{
    return ZamtoolWriteRaw(path, picture.decoded, why);
}

// A new format needs only a writer of this signature and a row here; lookup and file naming read
// the table.
constexpr ZamtoolOutputFormat kOutputFormats[] = {
    {"png", "png", ZamtoolWritePng},
    {"raw", "raw", ZamtoolWriteDecoded},
};

}  // namespace

const ZamtoolOutputFormat* ZamtoolFindOutputFormat(std::string_view name)
{
    for (const ZamtoolOutputFormat& format : kOutputFormats)
        if (name == format.name)
            return &format;
    return nullptr;
}

std::string ZamtoolPictureName(const ZamtoolPicture& picture, const ZamtoolOutputFormat& format)
{
    return picture.stem + "." + format.extension;
}

bool ZamtoolWritePictures(const std::string& folder, const ZamtoolOutputFormat& format,
                          const std::vector<ZamtoolPicture>& pictures, bool force)
{
    const std::filesystem::path directory(folder);
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    // An existing folder is no error here.
    if (error || !std::filesystem::is_directory(directory)) {
        ZamtoolReportFailure(folder, error ? error.message() : "not a directory");
        return false;
    }
    // Nothing is replaced unasked: with a picture already there, none is written.
    for (const ZamtoolPicture& picture : pictures) {
        const std::filesystem::path path = directory / ZamtoolPictureName(picture, format);
        // symlink_status does not follow links, so a dangling link counts as existing too.
        if (!force && std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
            ZamtoolReportFailure(path.string(), "exists (--force replaces it)");
            return false;
        }
    }
    // Pictures are written side by side: compression, not the disk, is what
    // takes the time. The first failure in picture order is reported.
    std::vector<std::string> failures(pictures.size());
    // Each index is handed out once, so failures[i] has a single writer and needs no lock.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        // After a failure no thread takes another picture, but those already under way are
        // finished.
        for (std::size_t i; !failed && (i = next++) < pictures.size();) {
            const ZamtoolPicture& picture = pictures[i];
            const std::filesystem::path path = directory / ZamtoolPictureName(picture, format);
            // A half-written file never takes the name of a finished one.
            std::filesystem::path partial = path;
            // Appended to the whole name, as in object-004.png.part; staying in the same folder
            // keeps the rename within one file system.
            partial += ".part";
            std::string why;
            std::error_code renameError;
            bool written = format.write(partial, picture, why);
            if (written) {
                std::filesystem::rename(partial, path, renameError);
                if (renameError) {
                    written = false;
                    why = renameError.message();
                }
            }
            if (!written) {
                std::filesystem::remove(partial, renameError);
                // The path makes the entry non-empty even when why is empty, which is how the loop
                // below recognises a failure.
                failures[i] = path.string() + "\n" + why;
                failed = true;
            }
        }
    };
    // hardware_concurrency may return 0, which the clamp turns into 1.
    const unsigned threads = std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 8);
    std::vector<std::thread> workers;
    // Counting starts at 1 because this thread works too: 3 pictures on 8 threads start 2 workers.
    for (unsigned i = 1; i < threads && i < pictures.size(); ++i)
        workers.emplace_back(work);
    work();
    // The workers use this function's locals by reference, so all must end before failures is read
    // or the function returns.
    for (auto& worker : workers)
        worker.join();
    for (const std::string& failure : failures) {
        if (failure.empty())
            continue;
        const std::size_t split = failure.find('\n');
        ZamtoolReportFailure(failure.substr(0, split), failure.substr(split + 1));
        return false;
    }
    return true;
}

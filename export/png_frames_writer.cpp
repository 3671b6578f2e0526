// Still PNG frames into one folder: frame-000.png, frame-001.png, ..., each
// compressed on its own, several at a time.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "atomic_output.h"
#include "png_frames.h"
#include "writers.h"

namespace zamexport {

// Pads to three digits at least: 7 gives frame-007.png and 1000 gives frame-1000.png. The sheet's
// JSON uses the same names.
std::string ExportFrameFileName(int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%03d.png", index);
    return name;
}

namespace {

std::string WriteFrame(const AnimationView& view, int zoom, int k, const std::filesystem::path& folder,
                       const std::filesystem::path& shownFolder)
{
    {
        const std::string name = ExportFrameFileName(k);
        std::FILE* out = std::fopen((folder / name).c_str(), "wb");
        if (!out)
            return ExportErrnoMessage("cannot write", shownFolder / name, errno);
        std::string failure = ExportWritePngImage(ExportFrameImage(view, k, zoom), out);
        // errno and the stream's error flag are read before fclose, which can change the first and
        // ends the use of the second.
        const int writeErrno = errno;
        const bool failedWrite = std::ferror(out) != 0;
        // Buffered bytes may reach the disk only at the close, so a failed close counts as a
        // failed write. Both come before the PNG message, as they carry the system's reason.
        if (std::fclose(out) != 0 || failedWrite)
            return ExportErrnoMessage("cannot write", shownFolder / name, failedWrite ? writeErrno : errno);
        if (!failure.empty())
            return (shownFolder / name).string() + ": " + failure;
    }
    return {};
}

}  // namespace

int ExportFrameThreads(int requested, int frames)
{
    // hardware_concurrency may return 0, which the clamp lifts to 1. The inner max keeps the upper
    // bound at 1 when there are no frames; 5 frames on 16 cores get 5 threads.
    int threads = requested > 0 ? requested : static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(threads, 1, std::max(1, std::min(frames, kMaxFrameThreads)));
}

std::string ExportWritePngFrames(const AnimationView& view, int zoom, const std::filesystem::path& folder,
                                 const std::filesystem::path& shownFolder, int threads,
                                 ExportProgress* progress)
{
    const int count = static_cast<int>(view.frames.size());
    std::atomic<int> next{0};
    std::mutex failureMutex;
    std::string failure;
    auto work = [&] {
        // The atomic increment hands each index to one thread alone; threads that find nothing
        // left push next past count, which does no harm.
        for (int k; (k = next++) < count;) {
            std::string why = WriteFrame(view, zoom, k, folder, shownFolder);
            if (why.empty() && progress && !progress->Step())
                why = kExportCancelled;
            if (!why.empty()) {
                std::lock_guard lock(failureMutex);
                if (failure.empty())
                    failure = why;
                // Threads in the middle of a frame still finish it, and files already written stay
                // in the folder.
                next = count;  // no more frames
            }
        }
    };
    std::vector<std::thread> workers;
    // Starts at 1 because the calling thread takes a share itself.
    for (int i = 1; i < ExportFrameThreads(threads, count); ++i)
        workers.emplace_back(work);
    work();
    // The workers use this function's locals by reference, and failure is read without the lock,
    // so all must have ended first.
    for (auto& worker : workers)
        worker.join();
    return failure;
}

}  // namespace zamexport

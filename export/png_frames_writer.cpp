// Still PNG frames into one folder: frame-000.png, frame-001.png, ...
#include <cerrno>
#include <cstdio>

#include "atomic_output.h"
#include "png_frames.h"
#include "writers.h"

namespace zamexport {

std::string ExportFrameFileName(int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%03d.png", index);
    return name;
}

std::string ExportWritePngFrames(const AnimationView& view, int zoom, const std::filesystem::path& folder,
                                 const std::filesystem::path& shownFolder)
{
    for (int k = 0; k < static_cast<int>(view.frames.size()); ++k) {
        const std::string name = ExportFrameFileName(k);
        std::FILE* out = std::fopen((folder / name).c_str(), "wb");
        if (!out)
            return ExportErrnoMessage("cannot write", shownFolder / name, errno);
        std::string failure = ExportWritePngImage(ExportFrameImage(view, k, zoom), out);
        const int writeErrno = errno;
        const bool failedWrite = std::ferror(out) != 0;
        if (std::fclose(out) != 0 || failedWrite)
            return ExportErrnoMessage("cannot write", shownFolder / name, failedWrite ? writeErrno : errno);
        if (!failure.empty())
            return (shownFolder / name).string() + ": " + failure;
    }
    return {};
}

}  // namespace zamexport

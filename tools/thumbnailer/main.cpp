// zam-thumbnailer: the desktop's thumbnailer for ZAM and TAV files. Writes
// frame 0 as an RGBA PNG fitted into SIZE x SIZE pixels.
#include <zamdecoder/zamanimation.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "thumbnail_png.h"
#include "thumbnail_scale.h"

namespace {

// The limit is also written out in kUsage and in the -s error text, so a change here must be made
// there too.
constexpr int kMaxSize = 4096;

const char kUsage[] =
    "usage: zam-thumbnailer -s SIZE INPUT OUTPUT\n"
    "       zam-thumbnailer --help | --version\n"
    "\n"
    "Writes frame 0 of the ZAM or TAV file INPUT to OUTPUT as a PNG that fits\n"
    "SIZE x SIZE pixels (1 to 4096).\n";

// Returns 2 for main to pass on as the exit status, so callers can tell a bad command line from a
// file that failed, which gives 1 through Fail.
int UsageError(const char* what)
{
    std::fprintf(stderr, "zam-thumbnailer: %s\nTry 'zam-thumbnailer --help'.\n", what);
    return 2;
}

// Leaves size untouched on failure.
bool ParseSize(const char* text, int& size)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // The whole argument must be a number: "128px" stops at 'p' and is refused, an empty string
    // leaves end at text, and a value too big for long sets errno, which is why errno is cleared
    // first.
    if (errno != 0 || end == text || *end != '\0' || value < 1 || value > kMaxSize)
        return false;
    size = static_cast<int>(value);
    return true;
}

int Fail(const char* input, const std::string& what)
{
    std::fprintf(stderr, "zam-thumbnailer: %s: %s\n", input, what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    int size = 0;
    const char* files[2] = {nullptr, nullptr};
    int fileCount = 0;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (!optionsEnded && std::strcmp(argument, "--") == 0) {
            optionsEnded = true;
        } else if (!optionsEnded && std::strcmp(argument, "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (!optionsEnded && std::strcmp(argument, "--version") == 0) {
            std::printf("zam-thumbnailer %s\n", ZAM_THUMBNAILER_VERSION);
            return 0;
        } else if (!optionsEnded && (std::strcmp(argument, "-s") == 0 ||
                                     std::strcmp(argument, "--size") == 0)) {
            // The bounds test comes first so that a trailing -s never reads past the last
            // argument. The increment consumes the value, which would otherwise be taken as a file
            // name; a repeated -s overrides the earlier one.
            if (i + 1 == argc || !ParseSize(argv[++i], size))
                return UsageError("-s needs a size from 1 to 4096");
        } else if (!optionsEnded && argument[0] == '-' && argument[1] != '\0') {
            // A lone "-" does not get here: it counts as a file name, as does anything after "--".
            return UsageError((std::string("unknown option '") + argument + "'").c_str());
        } else if (fileCount < 2) {
            files[fileCount++] = argument;
        } else {
            return UsageError("too many files");
        }
    }
    // 0 can stand for "not given" because ParseSize refuses values below 1.
    if (size == 0)
        return UsageError("-s SIZE is required");
    if (fileCount != 2)
        return UsageError("INPUT and OUTPUT are required");

    zam_animation* animation = zam_animation_open_file(files[0], nullptr);
    if (!animation)
        return Fail(files[0], "out of memory");
    // From here on failures set status instead of returning, so that the animation is freed on
    // every path.
    int status = 0;
    if (zam_animation_status(animation) != ZAM_OK) {
        std::string what = zam_animation_message(animation);
        const char* cause = zam_animation_cause(animation);
        if (cause[0] != '\0')
            what += std::string(": ") + cause;
        status = Fail(files[0], what);
    } else if (zam_animation_decoded_frames(animation) < 1) {
        status = Fail(files[0], "no frames");
    } else {
        const ThumbnailImage image =
            ThumbnailScale(zam_animation_frame(animation, 0), zam_animation_width(animation),
                           zam_animation_height(animation), zam_animation_palette(animation), size);
        std::string error;
        // A write failure is reported against the output file, the others against the input.
        if (!ThumbnailWritePng(files[1], image, error))
            status = Fail(files[1], error);
    }
    zam_animation_free(animation);
    return status;
}

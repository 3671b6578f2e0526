// Prints the properties of a ZAM file or TAV stream and writes its first
// frame as a PPM image, through the library's C++ wrapper.
//   zaminfo FILE OUT.ppm
#include <fstream>
#include <iostream>

#include <zamdecoder/zamanimation.hpp>

// Errors are not tested step by step: a stream that failed to open or write stays failed, so the
// test at the end covers them all.
static bool WritePpm(const char* path, const zam::Animation& animation)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << animation.Width() << ' ' << animation.Height() << "\n255\n";
    const auto palette = animation.Palette();  // red, green, blue
    // The index is widened to int before it is multiplied, so 255 gives byte 765 without wrapping.
    for (std::uint8_t index : animation.Frame(0))
        out.write(reinterpret_cast<const char*>(&palette[3 * index]), 3);
    // Closed before the test, because flushing the last bytes can still fail and close records
    // that in the stream.
    out.close();
    return bool(out);
}

// Exit status 2 means wrong usage, 1 a failed open or write, and 0 success.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " FILE OUT.ppm\n";
        return 2;
    }
    const zam::Animation animation = zam::Animation::OpenFile(argv[1]);
    // Tested before Ok: an empty object has no message or cause to print, while a failed open has
    // both.
    if (!animation) {
        std::cerr << argv[1] << ": out of memory\n";
        return 1;
    }
    if (!animation.Ok()) {
        std::cerr << argv[1] << ": " << animation.Message() << ": " << animation.Cause() << "\n";
        return 1;
    }

    std::cout << argv[1] << ": " << zam_kind_name(animation.Kind()) << ", " << animation.Width()
              << 'x' << animation.Height() << ", " << animation.BitsPerPixel()
              << " bits per pixel, " << animation.FrameCount() << " frames, "
              << (animation.Loops() ? "loops" : "plays once") << "\ndurations (ms):";
    for (int i = 0; i < animation.FrameCount(); ++i)
        std::cout << ' ' << animation.DurationMs(i);
    std::cout << '\n';

    if (!WritePpm(argv[2], animation)) {
        std::cerr << argv[2] << ": cannot be written\n";
        return 1;
    }
    return 0;
}

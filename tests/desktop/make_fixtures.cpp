// Writes the desktop tests' own animations beside the samples: a looping
// version-2 file whose second frame has delay 0, which the viewer never
// leaves, and a stream that takes seconds to open.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "slow_stream.h"
#include "zam_v2_writer.h"

namespace {

bool WriteFixture(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fixtures DIR\n");
        return 2;
    }
    using namespace zamtest;
    V2File file{.width = 32, .height = 16, .perFrameDelays = true, .layerCount = 1};
    for (std::uint8_t grey = 1; grey <= 3; ++grey)
        file.entries.push_back(ZamV2Definition(ZamV2BlankPicture(2, 1, grey)));
    const int delays[3] = {2, 0, 3};
    for (int f = 0; f < 3; ++f)
        file.frames.push_back({.placements = {{.image = f + 1, .layer = 0, .x = 8 * f, .y = 4}},
                               .delay = delays[f]});
    const std::string dir = argv[1];
    const bool written = WriteFixture(dir + "/stays.zam", ZamV2Write(file)) &&
                         WriteFixture(dir + "/slow.tav", TavWideEllipseStream(128));
    return written ? 0 : 1;
}

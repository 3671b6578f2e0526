// zamtool run as a program: its output, the files it writes and its exit status.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "doc_test_support.h"
#include "platform/message_sink.h"
#include "zam_doc.h"
#include "tav_range_encoder.h"
#include "tav_writer.h"
#include "zam_v1_writer.h"

namespace {

using doctest_support::ReadBytes;
using doctest_support::TempDir;
using doctest_support::WriteBytes;
using namespace zamtest;

// Result of one child run. The status stays -1 unless the child exits normally, so a failed fork
// or a death by signal can't match the 0, 1 or 2 a test expects. When standard output was sent to
// a given path, out stays empty.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadText(const std::filesystem::path& path)
{
    std::vector<std::uint8_t> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Runs zamtool with arguments in directory cwd, standard output and error
// captured (standard output into stdoutPath instead when given), standard
// input from stdinPath when given.
ToolRun Zamtool(const std::vector<std::string>& arguments, const std::filesystem::path& cwd,
                const std::string& stdinPath = {}, const std::string& stdoutPath = {})
{
    // The captures go into a folder of their own, not into cwd, so they don't turn up beside the
    // files a test looks for.
    TempDir capture;
    // The child opens this path after its chdir, so a relative stdoutPath is resolved against cwd,
    // not against the folder the test program runs in.
    const std::string outPath = stdoutPath.empty() ? std::string(capture / "out") : stdoutPath;
    const std::string errPath = capture / "err";
    // execv takes pointers to writable characters, so the pointers go into the local strings
    // program and copies. Neither may be changed between here and execv, since a reallocation
    // would leave argv dangling.
    std::vector<char*> argv;
    std::string program = ZAMTOOL_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    // execv finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);

    // The strings and the argument list are built before the fork, which leaves the child with
    // little more than system calls to make before execv.
    pid_t child = fork();
    if (child == 0) {
        // _exit rather than exit, so the child doesn't run the test program's exit handlers or
        // flush its copy of buffered output a second time. 127 differs from the statuses the tests
        // expect, so a broken setup shows up as a mismatch.
        if (chdir(cwd.c_str()) != 0)
            _exit(127);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        // Resolved after the chdir too, so a bare "walk.zam" means the one in cwd. Without a path
        // the child keeps the standard input of the test program.
        if (!stdinPath.empty()) {
            int in = open(stdinPath.c_str(), O_RDONLY);
            if (in < 0 || dup2(in, 0) < 0)
                _exit(127);
        }
        // Returns only when it fails, for example when there is no program at ZAMTOOL_PATH; the
        // next line then reports 127.
        execv(argv[0], argv.data());
        _exit(127);
    }
    ToolRun run;
    int status = 0;
    // The check on child comes first because fork gives -1 on failure, and waitpid(-1) would wait
    // for any child at all. WEXITSTATUS has a meaning only after WIFEXITED, so a killed tool
    // leaves -1 in place.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    // A path given by the caller is not read back: /dev/full, for one, delivers zero bytes without
    // end.
    if (stdoutPath.empty())
        run.out = ReadText(outPath);
    run.err = ReadText(errPath);
    return run;
}

// 24 columns by 8 rows, one bit a pixel, '#' being a set bit, so a row packs into 3 bytes:
// "#.....##" is 1000 0011, or 0x83. Left and right differ on purpose for the tests, as a symmetric
// picture would look the same when flipped.
const V1Picture kPicture = ZamV1ArtPicture({
    "########################",
    "#.....##...............#",
    "#....####..........#...#",
    "#.....##..........###..#",
    "#..................#...#",
    "#......................#",
    "#...#########..........#",
    "########################",
});

// Two frames of 24 x 8, delay 5: the picture and its mirror image.
std::vector<std::uint8_t> WalkFile()
{
    // A block is 8 pixels wide and high, so 3 by 1 blocks gives the 24 x 8 that info prints. The
    // delay counts tenths of a second: 5 comes out as 500 in durationsMs.
    V1File file;
    file.widthBlocks = 3;
    file.heightBlocks = 1;
    file.delay = 5;
    // The picture is stored once and both frames place it, the second with flipHorizontal set. The
    // second frame therefore comes out right only if the flip is applied while decoding.
    file.entries = {V1Entry{true, kPicture}};
    V1Placement mirrored{0};
    mirrored.flipHorizontal = true;
    file.frames = {V1Frame{false, {{0}}}, V1Frame{false, {mirrored}}};
    return ZamV1Write(file);
}

// Names that don't exist are left out, so a test may get an empty list and has to allow for that.
// The tests using this list expect one-bit zam1 files with a fixed delay, so a sample of another
// kind can't simply be added to the names.
std::vector<std::filesystem::path> Samples()
{
    std::vector<std::filesystem::path> samples;
    for (const char* name : {"walk.zam", "layers.zam", "once.zam"}) {
        std::filesystem::path path = std::filesystem::path(ZAM_SAMPLES_DIR) / name;
        if (std::filesystem::exists(path))
            samples.push_back(path);
    }
    return samples;
}

// Gives each test a folder of its own with one good and two damaged files. The tool runs inside
// that folder, so tests pass bare names and can compare messages and output that repeat those
// names word for word.
class ZamtoolRun : public testing::Test {
protected:
    void SetUp() override
    {
        WriteBytes(dir / "walk.zam", WalkFile());
        std::vector<std::uint8_t> valid = WalkFile();
        // Eight bytes are enough for the header to be read but not for the first frame. That makes
        // this the file that shows its properties and still fails, unlike garbage.zam, which is
        // refused outright.
        WriteBytes(dir / "cut.zam", std::vector<std::uint8_t>(valid.begin(), valid.begin() + 8));
        // The start of a GIF, 1 x 1 pixel: a real signature, but of a format the tool doesn't
        // read.
        WriteBytes(dir / "garbage.zam", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0});
    }

    // Hides the free function of the same name inside the fixture, so a test body gets this one;
    // the body needs the leading :: to reach the free function instead of calling itself.
    ToolRun Zamtool(const std::vector<std::string>& arguments, const std::string& stdoutPath = {})
    {
        return ::Zamtool(arguments, dir.path(), {}, stdoutPath);
    }
    // The input is a file name, resolved in the test's folder, not the text to feed in.
    ToolRun ZamtoolWithInput(const std::vector<std::string>& arguments, const std::string& input)
    {
        return ::Zamtool(arguments, dir.path(), input);
    }
    // A bash command line in the test's folder; its standard output.
    std::string Shell(const std::string& command, int* status = nullptr)
    {
        // Two shells read this line: the sh started by popen, then bash. The command sits in
        // double quotes for the first one, so a $ meant for bash must arrive as \$, and a double
        // quote inside the command would end it early.
        const std::string line = "cd '" + dir.path().string() + "' && bash -c \"" + command + "\"";
        std::string output;
        if (std::FILE* pipe = popen(line.c_str(), "r")) {
            char buffer[4096];
            // Reads to the end of the output before pclose, so a command that prints more than a
            // pipe holds isn't left blocked or cut off.
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                output.append(buffer, n);
            // pclose gives a wait status, not an exit code, and it is passed on as it is: a caller
            // has to apply WEXITSTATUS. If popen fails, *status isn't touched and the output is
            // empty.
            const int result = pclose(pipe);
            if (status)
                *status = result;
        }
        return output;
    }

    // googletest builds a new fixture object for each test, so files written by one test aren't
    // seen by the next.
    TempDir dir;
};

TEST_F(ZamtoolRun, InfoText)
{
    ToolRun run = Zamtool({"info", "walk.zam"});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The single header delay of 5 is spread over both frames, hence "5 5". The text is compared
    // whole, so column widths and the absence of trailing blanks after "Compression" count as part
    // of the output.
    EXPECT_EQ(run.out,
              "walk.zam\n"
              "  Format          zam1 (kind 1)\n"
              "  Frame Size      24 x 8\n"
              "  Frame Number    2\n"
              "  Image Level     1 bpp (Black/White)\n"
              "  Repeat          ON\n"
              "  Variable Delay  OFF\n"
              "  Header Delays   5\n"
              "  Frame Delays    5 5\n"
              "  Palette Type    0 (No Palette)\n"
              "  Compression\n");
}

TEST_F(ZamtoolRun, InfoJson)
{
    // The record for walk.zam, used below as a template: the records of the copies differ from it
    // only in the name.
    const std::string walk =
        "{\"file\": \"walk.zam\", \"headerRead\": true, \"format\": \"zam1\", \"kind\": 1, \"kindName\": \"zam1\", "
        "\"frameCount\": 2, \"width\": 24, \"height\": 8, \"variableDelay\": false, \"delays\": [5], "
        "\"frameDelays\": [5, 5], \"durationsMs\": [500, 500], \"bitsPerPixel\": 1, \"playOnce\": false, "
        "\"loop\": true, \"paletteKind\": 0, \"paletteKindName\": \"none\", \"compression\": \"\"}";

    // Always an array, also for one file.
    ToolRun one = Zamtool({"info", "--json", "walk.zam"});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.out, "[\n  " + walk + "\n]\n");

    // Names escaped as JSON strings; a name that is not UTF-8 as valid UTF-8
    // (U+FFFD for the bytes that are not) and as its bytes; a file that
    // cannot be opened in its place in the array, with its error.
    std::filesystem::copy_file(dir / "walk.zam", dir / "we\"ird\\name\t\x01.zam");
    // The hex escape ends at the dot, which is no hex digit, so the name holds the single byte
    // 0xE9. That is Latin-1 for an accented e and not valid UTF-8 by itself.
    std::filesystem::copy_file(dir / "walk.zam", dir / "caf\xE9.zam");
    // The file that can't be opened stands between good ones, which shows that its record keeps
    // its place and that the files after it are still read.
    ToolRun two = Zamtool({"info", "walk.zam", "we\"ird\\name\t\x01.zam", "missing.zam", "caf\xE9.zam", "--json"});
    // One failed file is enough for status 1, even though the other three records are complete.
    EXPECT_EQ(two.status, 1);
    EXPECT_EQ(two.err, "zamtool: missing.zam: File open error!: No such file or directory\n");
    std::string weird = walk;
    weird.replace(weird.find("walk.zam"), 8, "we\\\"ird\\\\name\\t\\u0001.zam");
    std::string latin = walk;
    // Here the 10 characters include the quotes, because a second key follows the name. EF BF BD
    // is U+FFFD in UTF-8, and fileBytes gives the real name as numbers, with 233 for the 0xE9
    // byte.
    latin.replace(latin.find("\"walk.zam\""), 10, "\"caf\xEF\xBF\xBD.zam\", \"fileBytes\": [99, 97, 102, 233, 46, 122, 97, 109]");
    const std::string missing = "{\"file\": \"missing.zam\", \"headerRead\": false, \"error\": {\"message\": "
                                "\"File open error!\", \"cause\": \"No such file or directory\"}}";
    EXPECT_EQ(two.out, "[\n  " + walk + ",\n  " + weird + ",\n  " + missing + ",\n  " + latin + "\n]\n");
}

TEST_F(ZamtoolRun, InfoOnTheSamplesMatchesTheDocument)
{
    std::vector<std::filesystem::path> samples = Samples();
    if (samples.empty())
        GTEST_SKIP() << "no samples in " << ZAM_SAMPLES_DIR;
    std::vector<std::string> arguments = {"info", "--json"};
    for (const auto& sample : samples)
        arguments.push_back(sample.string());

    ToolRun json = Zamtool(arguments);
    // Takes out "--json" at index 1, so the second run gets the same files in the same order but
    // prints text.
    arguments.erase(arguments.begin() + 1);
    ToolRun text = Zamtool(arguments);

    ASSERT_EQ(json.status, 0) << json.err;
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(json.err + text.err, "");
    EXPECT_EQ(json.out.front(), '[');
    // Each search starts behind the previous match, so the records have to come in the order of
    // the arguments, not merely be present.
    std::size_t at = 0;
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.string());
        CZAMMultiViewDoc document;
        // The expected values come from reading the sample in this process with the document
        // class, so the test holds for whatever sizes and delays the samples have.
        ASSERT_TRUE(document.OnOpenDocument(sample));
        std::string frameDelays, durations;
        for (std::int32_t delay : document.m_delays) {
            // Joined the way the tool prints arrays: delays 5 and 7 give "5, 7", and "500, 700"
            // for the durations in milliseconds.
            frameDelays += (frameDelays.empty() ? "" : ", ") + std::to_string(delay);
            durations += (durations.empty() ? "" : ", ") + std::to_string(delay * 100);
        }
        // Ends at the opening quote of the compression value, so that value is left open. The path
        // is put in unescaped, which works as long as it has no quote, backslash or other
        // character that JSON escapes.
        const std::string expected =
            "{\"file\": \"" + sample.string() + "\", \"headerRead\": true, \"format\": \"zam1\", \"kind\": 1, "
            "\"kindName\": \"zam1\", \"frameCount\": " +
            std::to_string(document.m_nFrameCount) + ", \"width\": " + std::to_string(document.m_nWidth) +
            ", \"height\": " + std::to_string(document.m_nHeight) + ", \"variableDelay\": false, \"delays\": [" +
            std::to_string(document.m_headerDelays.at(0)) + "], \"frameDelays\": [" + frameDelays +
            "], \"durationsMs\": [" + durations + "], \"bitsPerPixel\": 1, \"playOnce\": " +
            (document.m_nPlayOnce ? "true" : "false") + ", \"loop\": " + (document.m_nPlayOnce ? "false" : "true") +
            ", \"paletteKind\": 0, \"paletteKindName\": \"none\", \"compression\": \"";
        std::size_t found = json.out.find(expected, at);
        EXPECT_NE(found, std::string::npos) << json.out;
        // After a miss the position stays where it was, so one wrong record doesn't make the
        // samples after it fail as well.
        if (found != std::string::npos)
            at = found + expected.size();
        EXPECT_NE(text.out.find(sample.string() + "\n  Format          zam1 (kind 1)\n  Frame Size      " +
                                std::to_string(document.m_nWidth) + " x " + std::to_string(document.m_nHeight) +
                                "\n  Frame Number    " + std::to_string(document.m_nFrameCount) + "\n"),
                  std::string::npos)
            << text.out;
    }
}

// ---------------------------------------------------------------------------
// Frames read back with libpng.

struct PngFile {
    // A PNG as it is stored: rows hold packed palette indexes, not colours. The colour type starts
    // at -1, which is no PNG type, so a struct that was not filled in can't pass for an image.
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = -1;
    std::vector<png_color> palette;
    std::vector<png_byte> alpha;  // tRNS
    std::vector<std::vector<std::uint8_t>> rows;
};

// Reads a whole PNG without asking libpng for any conversion, so the tests see the depth and
// indexes that were written. The caller keeps ownership of the open file and closes it after
// success and failure alike.
bool ReadPngInto(std::FILE* in, PngFile& result)
{
    // With no error handlers given, libpng prints its message and jumps to the buffer set below.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // setjmp returns 0 when first reached; a libpng error further down comes back here with
    // another value and takes the clean-up path. The same branch serves a struct that could not be
    // created. It has to stand before the first reading call, or an error would have nowhere to
    // return to.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, in);
    png_read_info(png, info);
    int interlace = 0;
    png_get_IHDR(png, info, &result.width, &result.height, &result.bitDepth, &result.colourType,
                 &interlace, nullptr, nullptr);
    png_colorp palette = nullptr;
    int colours = 0;
    // The pointer leads into memory owned by info, so the entries are copied before the structs
    // are destroyed. The same goes for the alpha values below.
    if (png_get_PLTE(png, info, &palette, &colours))
        result.palette.assign(palette, palette + colours);
    png_bytep alpha = nullptr;
    int alphas = 0;
    // A palette image may store fewer alpha values than colours; the colours left over are opaque.
    // The vector keeps the stored count, which a test compares.
    if (png_get_tRNS(png, info, &alpha, &alphas, nullptr))
        result.alpha.assign(alpha, alpha + alphas);
    // Without conversions the row size is the packed one: 24 pixels at 1 bit are 3 bytes.
    result.rows.assign(result.height, std::vector<std::uint8_t>(png_get_rowbytes(png, info)));
    // libpng writes through these pointers straight into result.rows, which must not be resized
    // until the image has been read.
    std::vector<png_bytep> rows;
    for (auto& row : result.rows)
        rows.push_back(row.data());
    png_read_image(png, rows.data());
    // Reads on to the end chunk, so a file cut off behind its pixels counts as unreadable.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Gives false both for a file that can't be opened and for one that isn't a sound PNG, so a test
// learns only that no image came out.
bool ReadPng(const std::filesystem::path& path, PngFile& result)
{
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        return false;
    bool ok = ReadPngInto(in, result);
    std::fclose(in);
    return ok;
}

// Every frame file against the document's image: size, depth, palette and pixels.
void ExpectFramesMatchTheDocument(const std::filesystem::path& file, const std::filesystem::path& out)
{
    CZAMMultiViewDoc document;
    ASSERT_TRUE(document.OnOpenDocument(file));
    // Without this a document with no frames would skip the loop and pass. An ASSERT ends only
    // this helper; the test that called it goes on.
    ASSERT_FALSE(document.m_frames.empty());
    for (std::size_t i = 0; i < document.m_frames.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        const CDibImage& image = *document.m_frames[i];
        char name[32];
        // Numbers start at 0 and are padded to three digits: frame-000.png, frame-001.png.
        std::snprintf(name, sizeof name, "frame-%03zu.png", i);
        PngFile png;
        ASSERT_TRUE(ReadPng(out / name, png));
        EXPECT_EQ(png.width, static_cast<png_uint_32>(image.GetWidth()));
        EXPECT_EQ(png.height, static_cast<png_uint_32>(image.GetHeight()));
        EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
        EXPECT_EQ(png.bitDepth, image.GetBitCount());
        // ASSERT, not EXPECT, because the loop below uses the PNG's count to index the image's
        // colour table.
        ASSERT_EQ(png.palette.size(), static_cast<std::size_t>(image.GetColourCount()));
        for (std::size_t c = 0; c < png.palette.size(); ++c) {
            // A colour table entry takes 4 bytes in the order blue, green, red, while libpng names
            // its channels, hence the crossed indexes.
            const std::uint8_t* bgr = image.GetColourTable() + 4 * c;
            EXPECT_EQ(png.palette[c].red, bgr[2]) << "colour " << c;
            EXPECT_EQ(png.palette[c].green, bgr[1]) << "colour " << c;
            EXPECT_EQ(png.palette[c].blue, bgr[0]) << "colour " << c;
        }
        // Bits rounded up to whole bytes: 24 pixels at 1 bit give (24 + 7) / 8 = 3, and 5 pixels
        // at 4 bits give (20 + 7) / 8 = 3.
        const std::size_t rowBytes = (static_cast<std::size_t>(image.GetWidth()) * image.GetBitCount() + 7) / 8;
        ASSERT_EQ(png.rows.size(), static_cast<std::size_t>(image.GetHeight()));
        for (int y = 0; y < image.GetHeight(); ++y) {
            // The image keeps its bottom row first and a PNG its top row: with 8 rows, y = 0 is
            // stored row 7. GetRowBytes is the distance between rows and may include padding, so
            // only rowBytes of each are compared.
            const std::uint8_t* stored = image.GetBits() + (image.GetHeight() - 1 - y) * image.GetRowBytes();
            ASSERT_EQ(png.rows[y], std::vector<std::uint8_t>(stored, stored + rowBytes)) << "row " << y;
        }
    }
    // Looks for the file one past the last frame, which would be there if the export wrote too
    // many.
    char next[32];
    std::snprintf(next, sizeof next, "frame-%03zu.png", document.m_frames.size());
    EXPECT_FALSE(std::filesystem::exists(out / next));
}

TEST_F(ZamtoolRun, FramesAsIndexedPng)
{
    std::vector<std::filesystem::path> files = {dir / "walk.zam"};
    for (const auto& sample : Samples())
        files.push_back(sample);
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        // The name of the parent folder goes into the path so that files of the same stem from
        // different folders stay apart. Neither this folder nor "nested" exists yet, so the tool
        // has to create both levels.
        const std::filesystem::path out = dir / ("png-" + file.parent_path().filename().string() + "-" + file.stem().string()) / "nested";
        ToolRun run = Zamtool({"frames", file.string(), "-o", out.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find(out.string()), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("frame-000.png"), std::string::npos) << run.out;
        ExpectFramesMatchTheDocument(file, out);
    }
}

// Pictures already there are replaced only with --force; without it nothing
// of the new export is written.
TEST_F(ZamtoolRun, FramesAndObjectsReplaceOnlyWithForce)
{
    for (const char* command : {"frames", "objects"}) {
        SCOPED_TRACE(command);
        // A TAV stream serves both commands here: it has frames to compose and objects to export.
        const std::string sample = (std::filesystem::path(ZAM_SAMPLES_DIR) / "objects-2bpp.tav").string();
        const std::filesystem::path out = dir / (std::string("force-") + command);
        ASSERT_EQ(Zamtool({command, sample, "-o", out.string()}).status, 0);
        const std::string first = std::string(command) == "frames" ? "frame-000.png" : "object-000.png";
        // Cutting the picture to 3 bytes marks it: the size still being 3 later means it was left
        // alone, a larger size means it was replaced.
        std::filesystem::resize_file(out / first, 3);
        const ToolRun refused = Zamtool({command, sample, "-o", out.string()});
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find("exists (--force replaces it)"), std::string::npos) << refused.err;
        EXPECT_EQ(std::filesystem::file_size(out / first), 3u);
        ASSERT_EQ(Zamtool({command, "--force", sample, "-o", out.string()}).status, 0);
        EXPECT_GT(std::filesystem::file_size(out / first), 3u);
    }
}

TEST_F(ZamtoolRun, MirroredFrameReallyDiffers)
{
    ASSERT_EQ(Zamtool({"frames", "walk.zam", "-o", "out"}).status, 0);
    PngFile first, second;
    ASSERT_TRUE(ReadPng(dir / "out/frame-000.png", first));
    ASSERT_TRUE(ReadPng(dir / "out/frame-001.png", second));
    // Top row all black in both; row 1 "#.....##......" against its mirror image.
    EXPECT_EQ(first.rows[0], (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF}));
    // Bit by bit, "#.....##" is 1000 0011 = 0x83, the middle eight pixels are white, and the last
    // eight set only their final bit, 0x01. Mirrored, the row starts with 0x80 and ends in
    // "##.....#", 1100 0001 = 0xC1.
    EXPECT_EQ(first.rows[1], (std::vector<std::uint8_t>{0x83, 0x00, 0x01}));
    EXPECT_EQ(second.rows[1], (std::vector<std::uint8_t>{0x80, 0x00, 0xC1}));
    EXPECT_EQ(first.palette.size(), 2u);
    // Entry 0 is white and entry 1 black, so a set bit is a black pixel.
    EXPECT_EQ(first.palette[0].red, 255);
    EXPECT_EQ(first.palette[1].red, 0);
}

TEST_F(ZamtoolRun, RawFramesAreTheDecodedPicture)
{
    std::vector<std::filesystem::path> files = {dir / "walk.zam"};
    for (const auto& sample : Samples())
        files.push_back(sample);
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        const std::filesystem::path out = dir / ("raw-" + file.parent_path().filename().string() + "-" + file.stem().string());
        ToolRun run = Zamtool({"frames", "--raw", file.string(), "-o", out.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("frame-000.raw"), std::string::npos) << run.out;

        CZAMMultiViewDoc document;
        ASSERT_TRUE(document.OnOpenDocument(file));
        // Divides without rounding up, which is exact here because frames are whole 8-pixel blocks
        // wide: 24 * 1 / 8 = 3.
        const int widthBytes = document.m_nWidth * document.m_nBitsPerPixel / 8;
        for (std::size_t i = 0; i < document.m_frames.size(); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "frame-%03zu.raw", i);
            std::vector<std::uint8_t> raw = ReadBytes(out / name);
            // The raw file has no header, so its size is exactly the pixels: 3 * 8 = 24 bytes for
            // walk.zam.
            ASSERT_EQ(raw.size(), static_cast<std::size_t>(widthBytes * document.m_nHeight)) << name;
            // A one-bit frame is the image's rows, top row first, without padding.
            const CDibImage& image = *document.m_frames[i];
            for (int r = 0; r < document.m_nHeight; ++r) {
                // The stored image starts with its bottom row and may pad its rows, so each raw
                // row is compared with its counterpart counted from the end.
                const std::uint8_t* stored = image.GetBits() + (document.m_nHeight - 1 - r) * image.GetRowBytes();
                ASSERT_EQ(0, std::memcmp(raw.data() + r * widthBytes, stored, widthBytes)) << name << " row " << r;
            }
        }
        // --raw takes the place of the PNG files; it doesn't add to them.
        EXPECT_FALSE(std::filesystem::exists(out / "frame-000.png"));
    }
}

// A file of 2 GB, of which only the first bytes are written: a version-1
// header, or nothing of a stream at all.
void MakeHugeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& head)
{
    WriteBytes(path, head);
    // Growing a file this way fills it with zeros, and on file systems with sparse files takes up
    // hardly any space. The ull suffix matters: 2 << 30 is 2147483648, one more than a 32-bit int
    // can hold.
    std::filesystem::resize_file(path, 2ull << 30);
}

TEST_F(ZamtoolRun, BrokenFilesGiveOneLineAndStatus1)
{
    // Begins with a complete, valid stream, so it is the size alone that gets it refused. huge.bin
    // is nothing but zeros and is refused for its content.
    MakeHugeFile(dir / "huge.zam", WalkFile());
    MakeHugeFile(dir / "huge.bin", {});
    struct Case {
        std::vector<std::string> arguments;
        std::string err;  // the whole line, or its start when it ends in ": "
    } cases[] = {
        {{"info", "missing.zam"}, "zamtool: missing.zam: File open error!: No such file or directory\n"},
        {{"info", "."}, "zamtool: .: File open error!: Is a directory\n"},
        {{"info", "garbage.zam"}, "zamtool: garbage.zam: ZAM Decoding fail!: not a ZAM or TAV stream\n"},
        {{"info", "huge.zam"}, "zamtool: huge.zam: ZAM Decoding fail!: file larger than any stream of the formats\n"},
        {{"info", "huge.bin"}, "zamtool: huge.bin: ZAM Decoding fail!: not a ZAM or TAV stream\n"},
        {{"frames", "cut.zam", "-o", "never"}, "zamtool: cut.zam: ZAM Decoding fail: frame 0: "},
        {{"frames", "missing.zam", "-o", "never", "--raw"},
         "zamtool: missing.zam: File open error!: No such file or directory\n"},
        {{"objects", "huge.zam", "-o", "never"},
         "zamtool: huge.zam: ZAM Decoding fail!: file larger than any stream of the formats\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        ToolRun run = Zamtool(c.arguments);
        EXPECT_EQ(run.status, 1);
        // An open end leaves the decoder's own wording out of the test. rfind from position 0 can
        // only match at the start, so it works as a starts-with check, and counting newlines makes
        // sure that nothing follows the one line.
        if (c.err.ends_with(": ")) {
            EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        } else {
            EXPECT_EQ(run.err, c.err);
        }
        // A failed file leaves standard output empty, so a script reading it gets no half result.
        EXPECT_EQ(run.out, "");
    }
    // Checked after the loop for the cases that name this folder: a failing input must not even
    // create it.
    EXPECT_FALSE(std::filesystem::exists(dir / "never"));
}

// A file whose header reads but whose frames fail: the properties, the
// failure of the first frame, and status 1.
TEST_F(ZamtoolRun, InfoShowsTheHeaderOfADamagedFile)
{
    ToolRun text = Zamtool({"info", "cut.zam"});
    EXPECT_EQ(text.status, 1);
    const std::string failure = "ZAM Decoding fail: frame 0: ";
    ASSERT_EQ(text.err.rfind("zamtool: cut.zam: " + failure, 0), 0u) << text.err;
    EXPECT_EQ(text.out.rfind("cut.zam\n"
                             "  Format          zam1 (kind 1)\n"
                             "  Frame Size      24 x 8\n"
                             "  Frame Number    2\n"
                             "  Image Level     1 bpp (Black/White)\n"
                             "  Repeat          ON\n"
                             "  Variable Delay  OFF\n"
                             "  Header Delays   5\n"
                             "  Frame Delays\n"
                             "  Palette Type    0 (No Palette)\n"
                             "  Compression\n"
                             "  Error           " + failure,
                             0),
              0u)
        << text.out;
    // Both prefixes happen to be 18 characters long, "  Error" padded to its column and "zamtool:
    // cut.zam: ". What follows has to be equal to the very end, which also makes the error the
    // last line of the text output.
    EXPECT_EQ(text.out.substr(text.out.find("  Error           ") + 18), text.err.substr(18)) << text.out;

    ToolRun json = Zamtool({"info", "--json", "cut.zam", "walk.zam"});
    EXPECT_EQ(json.status, 1);
    // walk.zam is read without trouble and adds nothing to standard error, so the output is the
    // same as for cut.zam alone.
    EXPECT_EQ(json.err, text.err);
    const std::string start =
        "[\n  {\"file\": \"cut.zam\", \"headerRead\": true, \"format\": \"zam1\", \"kind\": 1, "
        "\"kindName\": \"zam1\", \"frameCount\": 2, \"width\": 24, \"height\": 8, \"variableDelay\": false, "
        "\"delays\": [5], \"frameDelays\": [], \"durationsMs\": [], \"bitsPerPixel\": 1, \"playOnce\": false, "
        "\"loop\": true, \"paletteKind\": 0, \"paletteKindName\": \"none\", \"compression\": \"\", "
        "\"error\": {\"message\": \"ZAM Decoding fail\", \"cause\": \"frame 0: ";
    EXPECT_EQ(json.out.rfind(start, 0), 0u) << json.out;
    // The quote and two braces close the cause, the error object and the damaged file's record;
    // the next record must follow at once.
    EXPECT_NE(json.out.find("\"}},\n  {\"file\": \"walk.zam\""), std::string::npos) << json.out;
}

TEST_F(ZamtoolRun, InfoGoesOnPastABrokenFile)
{
    ToolRun run = Zamtool({"info", "garbage.zam", "walk.zam"});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "zamtool: garbage.zam: ZAM Decoding fail!: not a ZAM or TAV stream\n");
    // garbage.zam has no readable header and so leaves no trace in the text output, unlike
    // cut.zam, whose properties are still printed.
    EXPECT_EQ(run.out.rfind("walk.zam\n  Format          zam1 (kind 1)\n", 0), 0u) << run.out;
}

// One line saying what is wrong, one pointing to --help; nothing written.
TEST_F(ZamtoolRun, UsageErrorsGiveStatus2)
{
    // An option the command doesn't take is reported by its long form even when typed short, so -o
    // becomes '--output'; one lacking its argument is reported as typed.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{}, "no command given"},
        {{"info"}, "info: no FILE given"},
        {{"show", "walk.zam"}, "unknown command 'show'"},
        {{"info", "walk.zam", "--jsn"}, "unknown option '--jsn'"},
        {{"info", "walk.zam", "-x"}, "unknown option '-x'"},
        {{"info", "--raw", "walk.zam"}, "option '--raw' is not for info"},
        {{"info", "walk.zam", "-o", "out"}, "option '--output' is not for info"},
        {{"frames", "walk.zam"}, "frames: -o DIR is required"},
        {{"frames", "walk.zam", "-o"}, "option '-o' needs an argument"},
        {{"frames", "-o", "out"}, "frames: no FILE given"},
        {{"frames", "walk.zam", "-o", "out", "--json"}, "option '--json' is not for frames"},
        {{"convert", "walk.zam", "-o", "out", "--to", "bmp"}, "--to takes gif, apng, webp, png or sheet, not 'bmp'"},
        {{"convert", "walk.zam", "-o", "out", "--zoom", "0"}, "--zoom takes a whole number from 1 to 10, not '0'"},
        {{"convert", "walk.zam", "-o", "out", "-j", "many"}, "-j takes a number of jobs from 1 to 1024, not 'many'"},
        {{"frames", "walk.zam", "-o", "out", "--zoom", "2"}, "option '--zoom' is not for frames"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        ToolRun run = Zamtool(c.arguments);
        // 2 is kept for a wrong command line; a file that can't be read or written gives 1.
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, std::string("zamtool: ") + c.message + "\nTry 'zamtool --help' for more information.\n");
    }
    // None of the cases may have created the folder, even where "-o out" itself was fine and
    // another option was wrong.
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
}

// GNU style: options before or after the command, joined to their value.
TEST_F(ZamtoolRun, OptionsAnywhere)
{
    // The plain order of arguments sets the output that the other orders must repeat byte for
    // byte.
    ToolRun reference = Zamtool({"info", "--json", "walk.zam"});
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"--json", "info", "walk.zam"}, {"--quiet", "info", "walk.zam", "--json"}, {"info", "walk.zam", "--json", "-q"}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        ToolRun run = Zamtool(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, reference.out);
    }
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"frames", "walk.zam", "--output=a"}, {"frames", "-ob", "walk.zam"}, {"-o", "c", "frames", "walk.zam"}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        EXPECT_EQ(Zamtool(arguments).status, 0);
    }
    // frame-001 is the last of the two frames, so its presence shows that the export ran to the
    // end in each of the three spellings.
    for (const char* folder : {"a", "b", "c"})
        EXPECT_TRUE(std::filesystem::exists(dir / folder / "frame-001.png")) << folder;
}

TEST_F(ZamtoolRun, DashReadsStandardInput)
{
    ToolRun file = Zamtool({"info", "walk.zam"});
    ToolRun piped = ZamtoolWithInput({"info", "-"}, "walk.zam");
    EXPECT_EQ(piped.status, 0) << piped.err;
    // The text is the same as for the named file except for the name, where "-" stands in the
    // place of "walk.zam".
    EXPECT_EQ(piped.out, "-" + file.out.substr(std::string("walk.zam").size()));
    // Standard input has no name to derive the output from, so the converted file is called stdin.
    EXPECT_EQ(ZamtoolWithInput({"convert", "-", "-o", "converted", "--to", "gif"}, "walk.zam").status, 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "converted" / "stdin.gif"));
}

// A full disk or a closed pipe is a failure, not a silent loss.
TEST_F(ZamtoolRun, WriteErrorsExit1)
{
    // Each write to /dev/full fails with "no space left". Small output may sit in a buffer until
    // the end, so the tool has to notice a failure that comes only when it flushes.
    ToolRun full = Zamtool({"info", "walk.zam"}, "/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "zamtool: standard output: No space left on device\n");
    int status = 0;
    // More than a pipe holds, to a reader that has gone.
    std::string many;
    // A record takes over 300 bytes, so 400 of them make more than 120,000, while a Linux pipe
    // holds 64 KiB by default. The tool is bound to write after the reader has gone.
    for (int i = 0; i < 400; ++i)
        many += " walk.zam";
    // The pipeline's own status would be that of true, so bash is asked for the first command's
    // through PIPESTATUS, with the $ escaped from the outer sh. A 1 also shows that the tool
    // exited by itself; a death by SIGPIPE would read 141.
    const std::string closed = Shell("'" ZAMTOOL_PATH "' info --json" + many + " | true; echo \\${PIPESTATUS[0]}", &status);
    EXPECT_EQ(closed, "1\n");
}

TEST_F(ZamtoolRun, HelpAndVersion)
{
    // Help wins over the checks of the command line: "frames --help" has neither FILE nor -o and
    // still gives status 0, with the text on standard output.
    for (const auto& arguments : std::vector<std::vector<std::string>>{{"--help"}, {"info", "-h"}, {"frames", "--help"}}) {
        ToolRun help = Zamtool(arguments);
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        EXPECT_EQ(help.out.rfind("usage: zamtool info FILE... [--json]\n", 0), 0u) << help.out;
    }
    ToolRun version = Zamtool({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "zamtool " ZAMTOOL_VERSION "\n");
}

TEST_F(ZamtoolRun, DashDashEndsTheOptions)
{
    // A file really named like an option. Behind "--" it must be opened as a file, and the output
    // must stay text.
    std::filesystem::copy_file(dir / "walk.zam", dir / "--json");
    ToolRun run = Zamtool({"info", "--", "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("--json\n  Format", 0), 0u) << run.out;
}

TEST_F(ZamtoolRun, InputFileIsNeverWritten)
{
    const std::filesystem::path file = dir / "walk.zam";
    const std::vector<std::uint8_t> before = ReadBytes(file);
    // The keyword struct is needed because the function stat hides the type of the same name.
    struct stat statBefore {};
    ASSERT_EQ(stat(file.c_str(), &statBefore), 0);

    EXPECT_EQ(Zamtool({"info", "walk.zam"}).status, 0);
    // Writes right beside the input, the place where an export could hit it. The raw run that
    // follows needs no --force, as its files end in .raw and not in .png.
    EXPECT_EQ(Zamtool({"frames", "walk.zam", "-o", "."}).status, 0);
    EXPECT_EQ(Zamtool({"frames", "walk.zam", "-o", ".", "--raw"}).status, 0);

    struct stat statAfter {};
    ASSERT_EQ(stat(file.c_str(), &statAfter), 0);
    EXPECT_EQ(ReadBytes(file), before);
    // The contents alone would not show a file rewritten with the same bytes; the modification
    // time down to the nanosecond does.
    EXPECT_EQ(statAfter.st_mtim.tv_sec, statBefore.st_mtim.tv_sec);
    EXPECT_EQ(statAfter.st_mtim.tv_nsec, statBefore.st_mtim.tv_nsec);
}

// ---------------------------------------------------------------------------
// TAV streams: info and the objects command.

// A 4-bit stream with a palette of 16 colours and three objects: a range-coded
// one, one of an unknown coding (passed over), and a PNG one.
const std::vector<std::uint8_t> kRangeObject = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x10};
// Two pixels share a byte at 4 bits: the 4 x 2 object takes 2 bytes a row, 4 in all, and the 6 x 3
// one above takes 3 bytes a row, 9 in all.
const std::vector<std::uint8_t> kPngObject = {0xFF, 0x0F, 0xF0, 0x5A};

std::vector<std::uint8_t> TavPalette16()
{
    std::vector<std::uint8_t> palette;
    // The three channels run differently, so a swapped pair shows up: entry 2 is 32, 223, 14. The
    // largest index, 15, gives 240, 15, 105, so no value overflows a byte.
    for (int i = 0; i < 16; ++i)
        palette.insert(palette.end(), {std::uint8_t(16 * i), std::uint8_t(255 - 16 * i), std::uint8_t(7 * i)});
    return palette;
}

// The indexes 4, 7 and 9 leave gaps, so a test can tell a file named after the record's index from
// one named by counting. The differing sizes and key colours likewise show which record a value
// came from.
std::vector<std::uint8_t> ObjectsFile()
{
    TavWriter w;
    w.Header(TavJoin({TavImageRecord(32, 16, 4, 1), TavFramesRecord(0), TavPaletteRecord(1, TavPalette16())}));
    w.Object({.index = 4, .width = 6, .height = 3, .coding = 0, .keyColour = 1}, TavRangeEncode(kRangeObject));
    w.Object({.index = 7, .width = 8, .height = 8, .coding = 5, .keyColour = 2}, TavBytes(20, 1));
    w.Object({.index = 9, .width = 4, .height = 2, .coding = 16, .keyColour = 3}, TavPngObjectData(kPngObject, 2));
    return w.End().Bytes();
}

class ZamtoolTav : public ZamtoolRun {
protected:
    void SetUp() override
    {
        // The base has to run as well: a test of this fixture hands walk.zam to the objects
        // command.
        ZamtoolRun::SetUp();
        const std::vector<std::uint8_t> file = ObjectsFile();
        WriteBytes(dir / "objects.tav", file);
        // Without its last 10 bytes the stream breaks off before its end.
        WriteBytes(dir / "cut.tav", std::vector<std::uint8_t>(file.begin(), file.end() - 10));
    }
};

TEST_F(ZamtoolTav, InfoJsonListsEveryObjectRecord)
{
    ToolRun run = Zamtool({"info", "--json", "--quiet", "objects.tav"});
    // An object of an unknown coding is no error: it is listed with an empty codingName and
    // "decoded": false, and the status stays 0.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "[\n  {\"file\": \"objects.tav\", \"headerRead\": true, \"format\": \"tav\", \"kind\": 8, "
              "\"kindName\": \"tav\", \"frameCount\": 0, \"width\": 32, \"height\": 16, \"variableDelay\": false, "
              "\"delays\": [0], \"frameDelays\": [], \"durationsMs\": [], \"bitsPerPixel\": 4, \"playOnce\": true, "
              "\"loop\": false, \"paletteKind\": 1, \"paletteKindName\": \"stream\", \"compression\": \"RLA\", "
              "\"objects\": ["
              "{\"index\": 4, \"width\": 6, \"height\": 3, \"coding\": 0, \"codingName\": \"range\", "
              "\"keyColour\": 1, \"decoded\": true}, "
              "{\"index\": 7, \"width\": 8, \"height\": 8, \"coding\": 5, \"codingName\": \"\", "
              "\"keyColour\": 2, \"decoded\": false}, "
              "{\"index\": 9, \"width\": 4, \"height\": 2, \"coding\": 16, \"codingName\": \"png\", "
              "\"keyColour\": 3, \"decoded\": true}]}\n]\n");
}

TEST_F(ZamtoolTav, ObjectsAsIndexedPngWithTheStreamPalette)
{
    ToolRun run = Zamtool({"objects", "objects.tav", "-o", "out", "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / "object-007.png"));
    // Without --quiet, what was passed over and why, on standard output.
    ToolRun noted = Zamtool({"objects", "objects.tav", "-o", "noted"});
    EXPECT_EQ(noted.err, "");
    EXPECT_EQ(noted.out.rfind("objects.tav: object 7 passed over: the scan did not decode its image\n", 0), 0u)
        << noted.out;
    struct Expected {
        const char* name;
        int width;
        std::vector<std::uint8_t> bytes;
        int keyColour;
    };
    const std::vector<std::uint8_t> palette = TavPalette16();
    for (const Expected& e : {Expected{"object-004.png", 6, kRangeObject, 1}, Expected{"object-009.png", 4, kPngObject, 3}}) {
        SCOPED_TRACE(e.name);
        PngFile png;
        ASSERT_TRUE(ReadPng(dir / "out" / e.name, png));
        EXPECT_EQ(png.width, static_cast<png_uint_32>(e.width));
        EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
        EXPECT_EQ(png.bitDepth, 4);
        ASSERT_EQ(png.palette.size(), 16u);
        // The key colour transparent, every entry before it opaque.
        std::vector<png_byte> alpha(static_cast<std::size_t>(e.keyColour) + 1, 255);
        // Key colour 1 gives {255, 0} and key colour 3 gives {255, 255, 255, 0}. The entries
        // behind it are not stored, as a PNG takes them to be opaque.
        alpha.back() = 0;
        EXPECT_EQ(png.alpha, alpha);
        for (int c = 0; c < 16; ++c) {
            EXPECT_EQ(png.palette[c].red, palette[3 * c]);
            EXPECT_EQ(png.palette[c].green, palette[3 * c + 1]);
            EXPECT_EQ(png.palette[c].blue, palette[3 * c + 2]);
        }
        // Two pixels a byte, without rounding, as both widths are even: 6 gives 3 and 4 gives 2.
        const std::size_t rowBytes = static_cast<std::size_t>(e.width) / 2;
        // Stands in for a check of the height: 3 rows of 3 bytes make 9, and 2 rows of 2 make 4.
        // It also keeps the slices below inside e.bytes.
        ASSERT_EQ(png.rows.size() * rowBytes, e.bytes.size());
        for (std::size_t y = 0; y < png.rows.size(); ++y)
            EXPECT_EQ(std::vector<std::uint8_t>(png.rows[y].begin(), png.rows[y].begin() + rowBytes),
                      std::vector<std::uint8_t>(e.bytes.begin() + y * rowBytes, e.bytes.begin() + (y + 1) * rowBytes))
                << "row " << y;
    }
}

TEST_F(ZamtoolTav, RawObjectsHoldExactlyTheDecodedBytes)
{
    ToolRun run = Zamtool({"objects", "objects.tav", "-o", "raw", "--raw", "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The bytes that went into the coder come back unchanged, with no header and no row padding.
    EXPECT_EQ(ReadBytes(dir / "raw" / "object-004.raw"), kRangeObject);
    EXPECT_EQ(ReadBytes(dir / "raw" / "object-009.raw"), kPngObject);
    EXPECT_FALSE(std::filesystem::exists(dir / "raw" / "object-007.raw"));
}

TEST_F(ZamtoolTav, VerboseShowsThePngDiagnostics)
{
    ToolRun loud = Zamtool({"objects", "objects.tav", "-o", "loud", "--verbose"});
    ASSERT_EQ(loud.status, 0) << loud.err;
    EXPECT_NE(loud.err.find("Starting decoding"), std::string::npos) << loud.err;
    // The decoder's messages must be absent by default too, not only with --quiet.
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"info", "objects.tav"}, {"info", "objects.tav", "--quiet"}, {"objects", "objects.tav", "-o", "still"}}) {
        ToolRun quiet = Zamtool(arguments);
        ASSERT_EQ(quiet.status, 0) << quiet.err;
        EXPECT_EQ(quiet.err, "");
    }
}

TEST_F(ZamtoolTav, FailuresWriteNothing)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* message;  // in the single line on standard error
    };
    // The cases run in order and share the folder "out", so the first one that creates it also
    // makes the later ones fail their check.
    const Case cases[] = {
        {{"objects", "cut.tav", "-o", "out", "--quiet"}, 1, "zamtool: cut.tav: ZAM Decoding ERROR: "},
        {{"objects", "walk.zam", "-o", "out"}, 1, "zamtool: walk.zam: not a TAV stream: it has no objects\n"},
        {{"objects", "missing.tav", "-o", "out"}, 1, "zamtool: missing.tav: File open error!: "},
        {{"objects", "objects.tav"}, 2, "objects: -o DIR is required"},
        {{"objects", "objects.tav", "-o", "out", "--json"}, 2, "option '--json' is not for objects"},
    };
    for (const Case& c : cases) {
        ToolRun run = Zamtool(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments[1];
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "out")) << c.arguments[1];
    }
}

TEST_F(ZamtoolTav, FramesAreComposedAndObjectsAreThere)
{
    TavWriter w;
    w.Header(TavJoin({TavImageRecord(16, 16, 8, 0), TavFramesRecord(1)}));
    // The nine pixels count from 1 to 9, so a wrong position, row order or row length changes the
    // result. None of them is 0, the key colour info reports when none is set.
    w.Object({.index = 1, .width = 3, .height = 3, .coding = 0}, TavRangeEncode({1, 2, 3, 4, 5, 6, 7, 8, 9}));
    WriteBytes(dir / "frames.tav", w.Frame(7, {TavPlaceCommand({.object = 1, .x = 2, .y = 1})}).End().Bytes());
    ToolRun info = Zamtool({"info", "frames.tav"});
    EXPECT_EQ(info.status, 0) << info.err;
    ToolRun frames = Zamtool({"frames", "frames.tav", "-o", "frames", "--raw"});
    ASSERT_EQ(frames.status, 0) << frames.err;
    // A 16 x 16 canvas filled with the frame's 7, then the object with its corner at x = 2, y = 1.
    // Its first pixel lands at 1 * 16 + 2 = 18 with value 1, its last at 3 * 16 + 4 = 52 with
    // value 9.
    std::vector<std::uint8_t> expected(16 * 16, 7);
    for (int v = 0; v < 3; ++v)
        for (int u = 0; u < 3; ++u) expected[(1 + v) * 16 + 2 + u] = static_cast<std::uint8_t>(1 + 3 * v + u);
    EXPECT_EQ(ReadBytes(dir / "frames" / "frame-000.raw"), expected);
    ToolRun objects = Zamtool({"objects", "frames.tav", "-o", "out", "--raw"});
    ASSERT_EQ(objects.status, 0) << objects.err;
    EXPECT_EQ(ReadBytes(dir / "out" / "object-001.raw"), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// The scan alone gives the objects: a frame that places an object no stream
// can have fails the frames, not the objects.
TEST_F(ZamtoolTav, ObjectsComeOutOfAStreamWhoseFramesFail)
{
    TavWriter w;
    w.Header(TavJoin({TavImageRecord(16, 16, 8, 0), TavFramesRecord(2)}));
    w.Object({.index = 1, .width = 3, .height = 3, .coding = 0}, TavRangeEncode({1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Frame 0 is sound and only frame 1 places object 128, so the failure comes after one frame
    // has already been composed.
    w.Frame(7, {TavPlaceCommand({.object = 1})});
    WriteBytes(dir / "broken.tav", w.Frame(7, {TavPlaceCommand({.object = 128})}).End().Bytes());

    ToolRun objects = Zamtool({"objects", "broken.tav", "-o", "out", "--raw"});
    ASSERT_EQ(objects.status, 0) << objects.err;
    EXPECT_EQ(objects.out, "broken.tav: 1 object written to out\n");
    EXPECT_EQ(ReadBytes(dir / "out" / "object-001.raw"), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

    ToolRun frames = Zamtool({"frames", "broken.tav", "-o", "frames"});
    EXPECT_EQ(frames.status, 1);
    EXPECT_EQ(frames.err.rfind("zamtool: broken.tav: ZAM Decoding fail: frame 1: ", 0), 0u) << frames.err;
    // Frame 0 could have been written, yet not even the folder is there: a stream with a failing
    // frame exports no frames.
    EXPECT_FALSE(std::filesystem::exists(dir / "frames"));

    ToolRun info = Zamtool({"info", "--json", "broken.tav"});
    EXPECT_EQ(info.status, 1);
    // The objects found by the scan are listed in spite of the failure, with the error behind
    // them, so a reader of the JSON gets both.
    EXPECT_NE(info.out.find("\"objects\": [{\"index\": 1, \"width\": 3, \"height\": 3, \"coding\": 0, \"codingName\": \"range\", "
                            "\"keyColour\": 0, \"decoded\": true}], \"error\": {\"message\": \"ZAM Decoding fail\", "
                            "\"cause\": \"frame 1: "),
              std::string::npos)
        << info.out;
}

TEST_F(ZamtoolTav, ObjectsOfEveryTavSample)
{
    std::vector<std::filesystem::path> samples;
    for (const auto& entry : std::filesystem::directory_iterator(ZAM_SAMPLES_DIR))
        if (entry.path().extension() == ".tav")
            samples.push_back(entry.path());
    if (samples.empty())
        GTEST_SKIP() << "no TAV samples in " << ZAM_SAMPLES_DIR;
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.string());
        ToolRun info = Zamtool({"info", "--json", "--quiet", sample.string()});
        ASSERT_EQ(info.status, 0) << info.err;
        // Every coding is there: range, deflate, PNG and one passed over.
        for (const char* coding : {"\"coding\": 0,", "\"coding\": 1,", "\"coding\": 16,", "\"decoded\": false"})
            EXPECT_NE(info.out.find(coding), std::string::npos) << coding << "\n" << info.out;
        const std::filesystem::path out = dir / sample.stem();
        ToolRun raw = Zamtool({"objects", sample.string(), "-o", out.string(), "--raw", "--quiet"});
        ASSERT_EQ(raw.status, 0) << raw.err;
        // Uses the folder of the raw run without --force, which works because the two runs write
        // different extensions.
        ToolRun png = Zamtool({"objects", sample.string(), "-o", out.string(), "--quiet"});
        ASSERT_EQ(png.status, 0) << png.err;
        int written = 0;
        for (const auto& entry : std::filesystem::directory_iterator(out)) {
            ++written;
            if (entry.path().extension() == ".png") {
                PngFile file;
                EXPECT_TRUE(ReadPng(entry.path(), file)) << entry.path();
            }
        }
        EXPECT_EQ(written, 8);  // four decoded objects, twice
    }
}

TEST_F(ZamtoolTav, FramesOfEveryTavSample)
{
    // Counts the streams found, so the test can't pass on an empty folder. Unlike the test above
    // it doesn't skip: adding or removing a .tav sample means changing the number at the end.
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZAM_SAMPLES_DIR)) {
        if (entry.path().extension() != ".tav") continue;
        SCOPED_TRACE(entry.path().string());
        const std::filesystem::path out = dir / ("frames-" + entry.path().stem().string());
        ToolRun run = Zamtool({"frames", entry.path().string(), "-o", out.string(), "--quiet"});
        ASSERT_EQ(run.status, 0) << run.err;
        int written = 0;
        for (const auto& frame : std::filesystem::directory_iterator(out)) {
            // Whatever lies in the output folder must read as a PNG, so a stray file of another
            // kind fails here too.
            PngFile file;
            EXPECT_TRUE(ReadPng(frame.path(), file)) << frame.path();
            ++written;
        }
        EXPECT_GE(written, 9);  // every sample shows each of its features in a frame
        ++seen;
    }
    EXPECT_EQ(seen, 4);
}

// Four greys as a 2-bit PNG with four palette entries.
TEST_F(ZamtoolRun, TwoBitFramesAsTwoBitPng)
{
    const std::string greys = std::string(ZAM_SAMPLES_DIR) + "/greys.zam";
    ToolRun run = Zamtool({"frames", greys, "-o", "greys"});
    ASSERT_EQ(run.status, 0) << run.err;
    PngFile png;
    ASSERT_TRUE(ReadPng(dir / "greys" / "frame-000.png", png));
    EXPECT_EQ(png.bitDepth, 2);
    ASSERT_EQ(png.palette.size(), 4u);
    // From white at index 0 down to black at index 3. Only red is compared, as the picture is
    // grey.
    const int greyLevels[] = {255, 192, 128, 0};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(png.palette[c].red, greyLevels[c]);
}

// Several files: each into DIR/NAME; two of one name fail the second.
TEST_F(ZamtoolRun, FramesOfSeveralFiles)
{
    std::filesystem::create_directories(dir / "again");
    // The same file name in another folder: only the stem names the output folder, so both would
    // go to out/walk. The tool has to refuse the later one rather than mix or replace the frames
    // of the first.
    std::filesystem::copy_file(dir / "walk.zam", dir / "again" / "walk.zam");
    std::filesystem::copy_file(dir / "walk.zam", dir / "second.zam");
    ToolRun run = Zamtool({"frames", "walk.zam", "second.zam", "again/walk.zam", "-o", "out"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "zamtool: again/walk.zam: same output folder out/walk as walk.zam\n");
    // With several inputs each gets a folder below "out", while a single input writes straight
    // into it. The two files without a clash are exported in full although the run ends with
    // status 1.
    EXPECT_TRUE(std::filesystem::exists(dir / "out" / "walk" / "frame-001.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "out" / "second" / "frame-001.png"));
}

}  // namespace

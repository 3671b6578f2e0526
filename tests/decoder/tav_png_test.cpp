// The PNG-style decoder on its own, driven by a host that serves its
// requests from memory: the public conformance suite against libpng, the
// IHDR and chunk rules with their messages, the request sizes, and the
// faults mended on the way (input asked for when the inflater needs it, rows
// told apart from descriptive blocks, unsigned chunk lengths, one count per
// chunk, repeats across the two sets of code lengths, IDAT CRCs, tRNS on
// alpha images).
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tav/tav_png.h"
#include "tav/tav_png_unpack.h"
#include "tav_deflate_writer.h"
#include "tav_png_host.h"
#include "tav_png_unpack_reference.h"

namespace zamtest {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The context must point at a std::vector<std::string>. The line is copied into it, so the text
// passed in need not outlive the call.
void Collect(void* context, const char* line) { static_cast<std::vector<std::string>*>(context)->push_back(line); }

// One buffer serves the decodes in turn and is not cleared between them, so two decoders must not
// run at the same time.
std::uint8_t window[TavPngWindowBytes];

struct PngRun {
    int served = 0;  // bytes the host serves at most (the object's D)
    Bytes pixels;    // rows, appended
    int rows = 0;
    std::vector<std::string> blocks;  // descriptive blocks
    std::vector<std::pair<int, int>> requests;
    std::vector<std::string> lines;
    int end = -1;    // 6, 7 or 8
    int fault = 0;   // the cause of a refusal
    TavPngHeader header{};
};

// Decodes data on a fresh decoder, through the memory host, collecting its
// diagnostic lines.
PngRun DecodePng(const Bytes& data, int served = -1) {
    PngRun r;
    // A negative count serves the whole of data; 0 is a real value and serves nothing, which the
    // truncation test relies on for its first pass.
    r.served = served < 0 ? static_cast<int>(data.size()) : served;
    Bytes bytes = data;
    // Only growth happens here: if served is larger than the data, zeros fill the difference, so
    // the host's count never exceeds its storage. A smaller served leaves the bytes in place and
    // only lowers the host's count.
    bytes.resize(std::max<std::size_t>(bytes.size(), static_cast<std::size_t>(r.served)));
    // Room for 256 x 256 pixels of four bytes, 262,144 in all. The storage is static and keeps the
    // rows of earlier runs, so only the first host.rowBytes bytes of it belong to this run.
    static Bytes rows(256 * 256 * 4);
    auto png = std::make_unique<TavPngDecoder>();
    TavPngSetDiagnostics(*png, &Collect, &r.lines);
    TavPngSetWindow(*png, window, sizeof window);
    TavPngMemoryHost host;
    host.data = bytes.data();
    host.served = static_cast<std::size_t>(r.served);
    host.rows = rows.data();
    host.rowRoom = rows.size();
    host.requests = &r.requests;
    host.descriptions = &r.blocks;
    r.end = TavPngRunFromMemory(*png, host);
    // These checks sit in the helper, so each test that decodes through it also makes them. They
    // are not fatal: the run is still returned and the caller's own checks follow.
    EXPECT_EQ(host.rowsOutOfOrder, 0);
    EXPECT_EQ(host.doubleResumes, 0) << "two resumes at once";
    EXPECT_EQ(host.rowsDropped, 0);
    // The rows are copied out because the next call writes over the same static storage.
    r.pixels.assign(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(host.rowBytes));
    r.rows = host.rowCount;
    r.header = host.header;
    // The cause has to be taken here, as the decoder is destroyed when this function returns.
    r.fault = png->fault;
    return r;
}

// The whole line must match, so trailing blanks and newlines count: the tests look for "Missing
// Last End Marker\n" with its newline.
bool Said(const PngRun& r, const std::string& line) {
    return std::find(r.lines.begin(), r.lines.end(), line) != r.lines.end();
}

// ---- libpng as the reference, and as a writer ----

struct Reference {
    bool ok = false;
    int width = 0, height = 0, colourType = 0, depth = 0, interlace = 0;
    Bytes samples;  // one byte per sample
};

// Brings a file to the form the decoder's rows are compared in: one byte per sample, palette
// images left as indices, small depths not scaled up. When libpng raises an error the result has
// ok false, and the other fields may be partly filled.
Reference ReadWithLibpng(const Bytes& file) {
    Reference ref;
    png_image unused{};
    (void)unused;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    struct Source {
        const Bytes* data;
        std::size_t at;
    } source{&file, 0};
    // setjmp gives 0 when the jump point is set and non-zero when libpng reports an error and
    // jumps back. It has to stand before the first read, since the read callback itself can raise
    // an error.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        ref.ok = false;
        return ref;
    }
    // The lambda captures nothing, so that it converts to the plain function pointer libpng takes;
    // its position in the file travels through the io pointer instead.
    png_set_read_fn(png, &source, [](png_structp p, png_bytep out, png_size_t n) {
        auto* s = static_cast<Source*>(png_get_io_ptr(p));
        // png_error does not return, so the copy below is reached only when n bytes are really
        // there.
        if (s->at + n > s->data->size()) png_error(p, "truncated");
        std::memcpy(out, s->data->data() + s->at, n);
        s->at += n;
    });
    png_read_info(png, info);
    ref.width = static_cast<int>(png_get_image_width(png, info));
    ref.height = static_cast<int>(png_get_image_height(png, info));
    ref.colourType = png_get_color_type(png, info);
    ref.depth = png_get_bit_depth(png, info);
    ref.interlace = png_get_interlace_type(png, info);
    // Stripping keeps the high byte of each 16-bit sample.
    if (ref.depth == 16) png_set_strip_16(png);
    // Packing spreads samples of 1, 2 or 4 bits over a byte each without scaling: a 2-bit sample
    // of 3 stays 3 and does not become 255.
    if (ref.depth < 8) png_set_packing(png);
    png_set_interlace_handling(png);
    // The transformations above must be set before this call, and the row size read after it: a
    // row of 8 one-bit samples takes 1 byte in the file but 8 bytes once unpacked.
    png_read_update_info(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    ref.samples.resize(rowBytes * static_cast<std::size_t>(ref.height));
    std::vector<png_bytep> rows(static_cast<std::size_t>(ref.height));
    // The pointers lead into ref.samples, which therefore must not be resized until the image is
    // read.
    for (int y = 0; y < ref.height; ++y) rows[y] = ref.samples.data() + rowBytes * static_cast<std::size_t>(y);
    png_read_image(png, rows.data());
    // Reading goes on through IEND, so a file cut off after its last row still ends in the error
    // branch.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    ref.ok = true;
    return ref;
}

// A file that cannot be opened gives an empty result and no error, so callers need a check that
// fails on empty data.
Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Most significant byte first, the order PNG uses for its numbers: 300 becomes 0, 0, 1, 44.
void PutBig32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Appends 12 bytes of framing plus the data. The length field counts the data alone, while the CRC
// covers type and data. With goodCrc false the lowest bit of the CRC is turned over, so the stored
// value is wrong by a known amount. The type must have at least four characters.
void Chunk(Bytes& png, const char* type, const Bytes& data, bool goodCrc = true) {
    PutBig32(png, static_cast<std::uint32_t>(data.size()));
    // Taken after the length is written, which keeps the length out of the CRC.
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    const uLong crc = crc32(0, png.data() + start, static_cast<uInt>(png.size() - start));
    PutBig32(png, static_cast<std::uint32_t>(crc) ^ (goodCrc ? 0 : 1));
}

// Builds the 13 data bytes of the chunk, 4 + 4 + 5, without checking a value, so that tests can
// also write headers the decoder has to refuse.
Bytes Ihdr(int w, int h, int depth, int colourType, int compression = 0, int filter = 0, int interlace = 0) {
    Bytes d;
    PutBig32(d, static_cast<std::uint32_t>(w));
    PutBig32(d, static_cast<std::uint32_t>(h));
    for (int v : {depth, colourType, compression, filter, interlace}) d.push_back(static_cast<std::uint8_t>(v));
    return d;
}

const Bytes kSignature = {137, 80, 78, 71, 13, 10, 26, 10};

// Rows with filter bytes, one byte per sample of depth 8.
Bytes Filtered(const Bytes& samples, int rowBytes, std::uint8_t filter = 0) {
    Bytes out;
    for (std::size_t at = 0; at < samples.size(); at += static_cast<std::size_t>(rowBytes)) {
        out.push_back(filter);
        out.insert(out.end(), samples.begin() + static_cast<std::ptrdiff_t>(at),
                   samples.begin() + static_cast<std::ptrdiff_t>(at) + rowBytes);
    }
    return out;
}

// The tests fill this by position, so the order of the fields is part of its use.
struct PngParts {
    Bytes ihdr;
    std::vector<std::pair<std::string, Bytes>> before;  // chunks before IDAT
    Bytes zlib;                                         // image data
    std::size_t idatPiece = 1 << 30;                    // IDAT chunk size
};

Bytes BuildPng(const PngParts& p) {
    Bytes png = kSignature;
    Chunk(png, "IHDR", p.ihdr);
    for (const auto& [type, data] : p.before) Chunk(png, type.c_str(), data);
    // The second condition gives an empty stream one empty IDAT chunk instead of none. Otherwise
    // the stream is cut in order: 12 bytes in pieces of 5 become chunks of 5, 5 and 2.
    for (std::size_t at = 0; at < p.zlib.size() || at == 0; at += p.idatPiece) {
        const std::size_t n = std::min(p.idatPiece, p.zlib.size() - at);
        Chunk(png, "IDAT", Bytes(p.zlib.begin() + static_cast<std::ptrdiff_t>(at),
                                 p.zlib.begin() + static_cast<std::ptrdiff_t>(at + n)));
        // Reached with an empty stream or a piece size of 0; in the second case at would stay 0
        // and the loop would not end.
        if (n == 0) break;
    }
    Chunk(png, "IEND", {});
    return png;
}

// compressBound gives the most the result can take; compress2 then puts the real size into the
// same variable, and the buffer is cut to it. Level 0 stores the data without compressing it,
// which the tests use for streams of predictable length.
Bytes Compress(const Bytes& data, int level) {
    uLongf size = compressBound(data.size());
    Bytes out(size);
    compress2(out.data(), &size, data.data(), data.size(), level);
    out.resize(size);
    return out;
}

// Every seventh byte is random and the others rise by one every 97 bytes, wrapping past 255, which
// mixes long matches with literals. The bytes depend on position and seed alone, so with one seed
// a taller image begins with the bytes of a shorter one.
Bytes Grey8(int w, int h, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i % 7 == 0 ? rng() : i / 97);
    return b;
}

// ---- the conformance suite ----

TEST(TavPng, ConformanceSuiteDecodesAsLibpngDoes) {
    const std::filesystem::path dir = ZAM_PNGSUITE_DIR;
    int decoded = 0, refused = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".png") continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const Bytes file = ReadFile(entry.path());
        const PngRun run = DecodePng(file);
        // The suite marks its deliberately damaged files with a leading x. They must be refused
        // with a cause, and are not handed to libpng at all.
        if (name[0] == 'x') {
            EXPECT_EQ(run.end, TavPngEventFailed);
            EXPECT_NE(run.fault, ZAM_OK);
            ++refused;
            continue;
        }
        const Reference ref = ReadWithLibpng(file);
        ASSERT_TRUE(ref.ok);
        // rfind with position 0 asks whether the name starts with these letters. libpng reads
        // these files, so they must be singled out before the general check that expects a
        // finished decode.
        if (name.rfind("ps2n", 0) == 0) {
            // An sPLT chunk of 2,170 bytes: more than a chunk buffer holds.
            EXPECT_EQ(run.end, TavPngEventFailed);
            EXPECT_TRUE(Said(run, "Chunk length too large, 2170"));
            EXPECT_EQ(run.fault, ZAM_ERROR_PNG_CHUNK_LENGTH);
            continue;
        }
        // Interlaced files are valid to libpng, whose only use here is to tell that the file is
        // one; the decoder has to refuse it by name.
        if (ref.interlace != 0) {
            EXPECT_EQ(run.end, TavPngEventFailed);
            EXPECT_TRUE(Said(run, "Interlaced Images Not Supported"));
            EXPECT_EQ(run.fault, ZAM_ERROR_PNG_INTERLACED);
            continue;
        }
        EXPECT_EQ(run.end, TavPngEventDone) << testing::PrintToString(run.lines);
        // The check above does not stop the test, so a failed decode leaves here before its rows
        // are compared or it is counted.
        if (run.end != TavPngEventDone) continue;
        EXPECT_EQ(run.rows, ref.height);
        EXPECT_EQ(run.header.colourType, ref.colourType);
        EXPECT_TRUE(run.pixels == ref.samples);
        ++decoded;
    }
    // The two counts keep the test from passing on an empty or partly filled directory, where the
    // loop would have little or nothing to check.
    EXPECT_GT(decoded, 90);
    EXPECT_EQ(refused, 14);
}

// The file stays whole in memory and only the count served shrinks, from 0 bytes up to one less
// than the file.
TEST(TavPng, EveryTruncationFailsCleanly) {
    const Bytes file = ReadFile(std::filesystem::path(ZAM_PNGSUITE_DIR) / "basn3p04.png");
    for (std::size_t n = 0; n < file.size(); ++n) {
        const PngRun run = DecodePng(file, static_cast<int>(n));
        EXPECT_NE(run.end, TavPngEventDone) << n;
    }
    // If the file could not be read, the loop above would have no passes; this check is the one
    // that would then fail.
    EXPECT_EQ(DecodePng(file).end, TavPngEventDone);
}

// ---- header and chunk rules ----

TEST(TavPng, HeaderChecksInOrder) {
    struct Case {
        Bytes ihdr;
        const char* line;
        int cause;
    };
    // The first six rows form a ladder: each mends the fault reported by the row before and leaves
    // the later ones in, so the message shows which check comes first. Depth 3 is named although
    // width, height, interlace, compression and filter are wrong as well. The last four rows have
    // one fault each.
    const Case cases[] = {
        {Ihdr(257, 300, 3, 0, 1, 1, 1), "Invalid Image Depth: 3", ZAM_ERROR_PNG_DEPTH},
        {Ihdr(257, 300, 8, 3, 1, 1, 1), "IMAGE WIDTH of 257 > MAX WIDTH of 256", ZAM_ERROR_PNG_WIDTH},
        {Ihdr(256, 300, 8, 3, 1, 1, 1), "IMAGE HEIGHT of 300 > MAX HEIGHT of 256", ZAM_ERROR_PNG_HEIGHT},
        {Ihdr(256, 256, 8, 3, 1, 1, 1), "Interlaced Images Not Supported", ZAM_ERROR_PNG_INTERLACED},
        {Ihdr(256, 256, 8, 3, 1, 1, 0), "Invalid Compression Method", ZAM_ERROR_PNG_COMPRESSION},
        {Ihdr(256, 256, 8, 3, 0, 1, 0), "Invalid Filter Method ", ZAM_ERROR_PNG_FILTER_METHOD},
        {Ihdr(16, 16, 8, 1), "Invalid Color Type", ZAM_ERROR_PNG_COLOUR_TYPE},
        {Ihdr(16, 16, 4, 2), "Invalid Image Depth: 4", ZAM_ERROR_PNG_DEPTH},
        {Ihdr(16, 16, 16, 3), "Invalid Image Depth: 16", ZAM_ERROR_PNG_DEPTH},
        {Ihdr(0, 16, 8, 3), "Invalid Image Size", ZAM_ERROR_PNG_SIZE},
    };
    for (const Case& c : cases) {
        Bytes png = kSignature;
        Chunk(png, "IHDR", c.ihdr);
        Chunk(png, "IEND", {});
        const PngRun run = DecodePng(png);
        EXPECT_EQ(run.end, TavPngEventFailed) << c.line;
        // Fatal, because the next line counts back from the end. The particular message comes
        // second to last, the general one last.
        ASSERT_GE(run.lines.size(), 3u) << c.line;
        EXPECT_EQ(run.lines[run.lines.size() - 2], c.line);
        EXPECT_EQ(run.lines.back(), "Error in Processing Header Chunk");
        EXPECT_EQ(run.fault, c.cause) << c.line;
    }
}

TEST(TavPng, AcceptsTheLargestPaletteImage) {
    const Bytes samples = Grey8(256, 256, 3);
    // 256 entries of three bytes. The values do not matter to the result: the rows hold palette
    // indices, not colours.
    Bytes palette(768);
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>(i);
    const PngRun run =
        DecodePng(BuildPng({Ihdr(256, 256, 8, 3), {{"PLTE", palette}}, Compress(Filtered(samples, 256), 6)}));
    ASSERT_EQ(run.end, TavPngEventDone);
    EXPECT_TRUE(run.pixels == samples);
}

// Puts one or two chunks between IHDR and the image data of an 8 x 4 grey image. Chunks that are
// passed over must leave the pixels unchanged; the others must end the decode with their own
// message and cause.
TEST(TavPng, ChunkRules) {
    const Bytes samples = Grey8(8, 4, 5);
    const Bytes zlib = Compress(Filtered(samples, 8), 9);
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, Bytes>> before;
        int end;
        const char* line;
        int cause = ZAM_OK;
    };
    // In the row for a tRNS that is too large, the two bytes 1, 0 make 256, one more than a grey
    // sample of depth 8 can hold.
    const Case cases[] = {
        {"gAMA", {{"gAMA", {0, 0, 0, 1}}}, TavPngEventDone, "Chunk type not supported"},
        {"private", {{"prVt", {1, 2}}}, TavPngEventDone, "Private chunk type not processed"},
        {"PLTE on grey", {{"PLTE", {1, 2, 3}}}, TavPngEventFailed, "ERROR: Grayscale image contains a PLTE block",
         ZAM_ERROR_PNG_PALETTE},
        {"tRNS too large", {{"tRNS", {1, 0}}}, TavPngEventFailed, "tRNS value too large for grayscale",
         ZAM_ERROR_PNG_TRANSPARENCY},
        {"tRNS wrong size", {{"tRNS", {1}}}, TavPngEventFailed, "tRNS chunk length incorrect size for GrayScale ",
         ZAM_ERROR_PNG_TRANSPARENCY},
        {"empty tRNS", {{"tRNS", {}}}, TavPngEventDone, "tRNS chunk contains no data"},
        {"bKGD twice", {{"bKGD", {0, 1}}, {"bKGD", {0, 1}}}, TavPngEventFailed, "Duplicate bKGD chunk",
         ZAM_ERROR_PNG_BACKGROUND},
        {"tEXt", {{"tEXt", {'a', 0, 'b'}}}, TavPngEventDone, "PNG decoding done"},
        {"second IHDR", {{"IHDR", Ihdr(8, 4, 8, 0)}}, TavPngEventFailed, "Invalid PNG File:  Multiple IHDR Chunks",
         ZAM_ERROR_PNG_CHUNK},
    };
    for (const Case& c : cases) {
        const PngRun run = DecodePng(BuildPng({Ihdr(8, 4, 8, 0), c.before, zlib}));
        EXPECT_EQ(run.end, c.end) << c.what;
        EXPECT_TRUE(Said(run, c.line)) << c.what;
        EXPECT_EQ(run.fault, c.cause) << c.what;
        if (c.end == TavPngEventDone) {
            EXPECT_TRUE(run.pixels == samples) << c.what;
        }
    }

    // A wrong CRC on PLTE shows both values.
    Bytes png = kSignature;
    Chunk(png, "IHDR", Ihdr(8, 4, 8, 3));
    Chunk(png, "PLTE", {1, 2, 3}, false);
    // The CRC is worked out in two steps, type and then data, which gives the same value as one
    // pass over the seven bytes. The message shows this value first and the stored one second; the
    // stored one is this value with its lowest bit turned over, as Chunk writes it.
    const uLong good = crc32(crc32(0, reinterpret_cast<const Bytef*>("PLTE"), 4), Bytes{1, 2, 3}.data(), 3);
    char line[64];
    std::snprintf(line, sizeof line, "Invalid CRC: %lx, %lx", static_cast<unsigned long>(good),
                  static_cast<unsigned long>(good ^ 1));
    const PngRun bad = DecodePng(png);
    EXPECT_EQ(bad.end, TavPngEventFailed);
    EXPECT_TRUE(Said(bad, line));
    EXPECT_EQ(bad.fault, ZAM_ERROR_PNG_CRC);
}

TEST(TavPng, DescriptiveBlocksBeforeTheRows) {
    // A palette image with 5 bytes of tRNS, and a row that begins with "tran".
    Bytes samples(16 * 2, 0);
    // Both rows begin with the names of descriptive blocks and must still arrive as rows. The
    // letters are also valid indices: the largest, t, is 116, and the palette has 128 entries.
    std::memcpy(samples.data(), "tran", 4);
    std::memcpy(samples.data() + 16, "plte", 4);
    Bytes palette(3 * 128);
    const PngRun run = DecodePng(BuildPng({Ihdr(16, 2, 8, 3),
                                           {{"PLTE", palette}, {"tRNS", {9, 8, 7, 6, 5}}, {"bKGD", {3}}},
                                           Compress(Filtered(samples, 16), 6)}));
    ASSERT_EQ(run.end, TavPngEventDone);
    // The first block gives colour type, width and height, and depth. The order is the decoder's
    // and not the file's: tran and bkgd come before plte, though PLTE stands first in the file.
    // The last string is built by count because a literal would end at its first zero.
    const std::vector<std::string> expected = {"3\n16 2\n8\n", "tran 5\n",   std::string("\x09\x08\x07\x06\x05"),
                                               "\n",           "bkgd 3\n", "plte 384\n",
                                               std::string(384, '\0')};
    EXPECT_EQ(run.blocks, expected);
    EXPECT_EQ(run.rows, 2);
    EXPECT_TRUE(run.pixels == samples);
}

// ---- image data ----

TEST(TavPng, RequestSizesOfImageData) {
    // An IDAT of 5,000 bytes: 2,048, then halves of 1,024 as they are used
    // up, the last of 904; the look-ahead once the last piece is asked for.
    const Bytes samples = Grey8(64, 78, 7);
    // Level 0 keeps the stream a little longer than its input of 78 rows of 65 bytes, 5,070 in
    // all, so its size is above the 5,000 the test needs.
    Bytes zlib = Compress(Filtered(samples, 64), 0);
    ASSERT_GT(zlib.size(), 5000u);
    const Bytes samplesCut(samples.begin(), samples.end());
    PngParts parts{Ihdr(64, 78, 8, 0), {}, zlib};
    const Bytes png = BuildPng(parts);
    const PngRun run = DecodePng(png);
    ASSERT_EQ(run.end, TavPngEventDone);
    EXPECT_TRUE(run.pixels == samples);
    // Offset of the first byte of image data: the signature of 8, the IHDR chunk of 12 + 13, and
    // the length and type of the IDAT chunk, 41 in all.
    const int idatData = 8 + 25 + 8;
    std::vector<std::pair<int, int>> idat;
    // Keeps the requests that start in the image data or in the 12 bytes after it, the CRC and the
    // head of the next chunk; the look-ahead request starts there and would otherwise be lost.
    for (auto rq : run.requests)
        if (rq.first >= idatData && rq.first < idatData + static_cast<int>(zlib.size()) + 12) idat.push_back(rq);
    ASSERT_GE(idat.size(), 3u);
    EXPECT_EQ(idat[0], (std::pair<int, int>{idatData, 2048}));
    EXPECT_EQ(idat[1], (std::pair<int, int>{idatData + 2048, 1024}));
    EXPECT_EQ(idat[2], (std::pair<int, int>{idatData + 3072, 1024}));
    // The three requests above cover 2,048 + 1,024 + 1,024 = 4,096 bytes. The loop follows the
    // rest in steps of 1,024 with a shorter last one: a stream of 5,081 bytes would leave a single
    // request of 985.
    int rest = static_cast<int>(zlib.size()) - 4096, at = idatData + 4096;
    std::size_t k = 3;
    for (; rest > 0; rest -= 1024, at += 1024, ++k) {
        ASSERT_LT(k, idat.size());
        EXPECT_EQ(idat[k], (std::pair<int, int>{at, std::min(rest, 1024)}));
    }
    ASSERT_LT(k, idat.size());
    // The request after the last piece starts right behind the image data, at the CRC of the
    // chunk.
    EXPECT_EQ(idat[k], (std::pair<int, int>{idatData + static_cast<int>(zlib.size()), TavPngLookAheadBytes}));
}

TEST(TavPng, InputArrivesWhenTheInflaterNeedsIt) {
    // Rows of 1,024 bytes of stored data (four rows per 4 KiB), and the same
    // image data cut into IDAT chunks of 1, 7 and 1,500 bytes: each row needs
    // more than the bytes buffered before it.
    std::mt19937 rng(9);
    Bytes samples(256 * 4 * 20);
    for (auto& v : samples) v = static_cast<std::uint8_t>(rng());
    const Bytes stored = Compress(Filtered(samples, 1024), 0);
    // A piece of 1 makes a chunk of each byte of the stream, so a single row is spread over more
    // than a thousand chunks; the last size keeps the stream in one chunk.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1500}, std::size_t{1} << 30}) {
        const PngRun run = DecodePng(BuildPng({Ihdr(256, 20, 8, 6), {}, stored, piece}));
        ASSERT_EQ(run.end, TavPngEventDone) << piece;
        EXPECT_TRUE(run.pixels == samples) << piece;
    }
}

// Empty chunks stand both before and after the real data, so neither the start nor the end of the
// stream may be taken from an empty one.
TEST(TavPng, EmptyIdatChunksAreNoData) {
    const Bytes samples = Grey8(16, 8, 29);
    const Bytes zlib = Compress(Filtered(samples, 16), 9);
    Bytes png = kSignature;
    Chunk(png, "IHDR", Ihdr(16, 8, 8, 0));
    Chunk(png, "IDAT", {});
    Chunk(png, "IDAT", zlib);
    Chunk(png, "IDAT", {});
    Chunk(png, "IEND", {});
    const PngRun run = DecodePng(png);
    ASSERT_EQ(run.end, TavPngEventDone);
    EXPECT_TRUE(run.pixels == samples);
    // An empty chunk must not lead to a request for 0 bytes.
    for (const auto& [offset, length] : run.requests) EXPECT_GT(length, 0) << offset;
}

// The count served equals the file size, so a chunk counted twice would push the total past it and
// the good file would be refused. With one byte less the same file has to fail.
TEST(TavPng, EachChunkCountsOnce) {
    // The byte count of a file cut into many IDAT chunks is exactly its size.
    const Bytes samples = Grey8(32, 32, 13);
    const Bytes png = BuildPng({Ihdr(32, 32, 8, 0), {}, Compress(Filtered(samples, 32), 9), 40});
    const PngRun run = DecodePng(png, static_cast<int>(png.size()));
    EXPECT_EQ(run.end, TavPngEventDone);
    EXPECT_EQ(DecodePng(png, static_cast<int>(png.size()) - 1).end, TavPngEventFailed);
}

TEST(TavPng, ChunkLengthsAreUnsigned) {
    Bytes png = kSignature;
    Chunk(png, "IHDR", Ihdr(8, 4, 8, 0));
    // Read as a signed 32-bit number this length is negative and would pass a test for being too
    // large; as unsigned it is over two thousand million, far beyond the file.
    PutBig32(png, 0x80000010u);
    png.insert(png.end(), {'t', 'E', 'X', 't'});
    // Some bytes follow the chunk head, though far fewer than its length claims, so the refusal
    // comes from the length and not from a missing head.
    png.resize(png.size() + 64);
    const PngRun run = DecodePng(png);
    EXPECT_EQ(run.end, TavPngEventFailed);
    EXPECT_TRUE(Said(run, "PNG file byte count exceeds file size"));
    EXPECT_EQ(run.fault, ZAM_ERROR_PNG_BYTE_COUNT);
}

TEST(TavPng, CodeLengthRepeatsCrossIntoTheDistanceSet) {
    // Our writer's dynamic blocks define HLIT 29 and HDIST 29 and run-length
    // code the lengths as one sequence; unused tail symbols make runs cross.
    // Greys that never repeat a value at once: no distance 1, no long lengths.
    std::mt19937 rng(17);
    Bytes samples(40 * 30);
    int value = 0;
    // The step is 1, 2 or 3 modulo 4 and so never 0: neighbouring samples always differ. From
    // value 2 with a step of 3 comes 5 % 4 = 1, the sample 60.
    for (auto& v : samples) v = static_cast<std::uint8_t>(60 * (value = (value + 1 + static_cast<int>(rng() % 3)) % 4));
    const Bytes filtered = Filtered(samples, 40);
    const auto tokens = DeflateFindMatches(filtered.data(), filtered.size());
    const DeflateCode code = DeflateCodeFor(tokens, false);
    // The probe's bits are thrown away; it is written only to learn whether a run crosses from one
    // set of lengths into the other. Without the assertion below, the test could pass on data that
    // never does this.
    DeflateBitWriter probe;
    bool crossed = false;
    DeflateWriteDefinition(probe, code, &crossed);
    ASSERT_TRUE(crossed);
    const Bytes zlib = DeflateZlib(filtered.data(), filtered.size(), {DeflateBlock::Dynamic, DeflateBlock::Dynamic});
    const PngRun run = DecodePng(BuildPng({Ihdr(40, 30, 8, 0), {}, zlib}));
    ASSERT_EQ(run.end, TavPngEventDone);
    EXPECT_TRUE(run.pixels == samples);

    // Data of literals only has no distance code; one distance, a single one-bit code.
    const Bytes plain = Filtered(Bytes{1, 2, 3, 4, 5, 6, 7, 8}, 8);
    EXPECT_TRUE(DecodePng(BuildPng({Ihdr(8, 1, 8, 0), {}, DeflateZlib(plain.data(), plain.size(), {DeflateBlock::Dynamic})}))
                    .pixels == (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    // Sixteen equal samples after the filter byte give a match at distance 1, the case of a single
    // distance.
    const Bytes runs = Filtered(Bytes(16, 9), 16);
    EXPECT_TRUE(DecodePng(BuildPng({Ihdr(16, 1, 8, 0), {}, DeflateZlib(runs.data(), runs.size(), {DeflateBlock::Dynamic})}))
                    .pixels == Bytes(16, 9));
}

TEST(TavPng, RefusedImageData) {
    const Bytes samples = Grey8(8, 2, 19);
    const Bytes filtered = Filtered(samples, 8);
    Bytes zlib = Compress(filtered, 9);
    struct Case {
        const char* what;
        Bytes png;
        const char* line;
        int cause;
    };
    std::vector<Case> cases;
    {
        // The CRC of an IDAT chunk followed by another IDAT chunk.
        Bytes png = BuildPng({Ihdr(8, 2, 8, 0), {}, zlib, 5});
        // The offset is the first CRC byte of the first IDAT chunk: 8 for the signature, 25 for
        // IHDR, 8 for the chunk's length and type, 5 for its data.
        png[8 + 25 + 8 + 5] ^= 1;
        // With no line given only the cause is checked, not the message.
        cases.push_back({"IDAT CRC", png, nullptr, ZAM_ERROR_PNG_CRC});
    }
    {
        Bytes png = kSignature;
        Chunk(png, "IHDR", Ihdr(8, 2, 8, 0));
        Chunk(png, "IEND", {});
        cases.push_back({"no IDAT", png, "IEND before any image data", ZAM_ERROR_PNG_CHUNK});
    }
    {
        Bytes png = kSignature;
        Chunk(png, "IHDR", Ihdr(8, 2, 8, 0));
        Chunk(png, "IDAT", zlib);
        Chunk(png, "tEXt", {'a'});
        Chunk(png, "IDAT", {1, 2, 3});
        Chunk(png, "IEND", {});
        cases.push_back({"two IDAT runs", png, "Image Contains Multiple Data Segments", ZAM_ERROR_PNG_CHUNK});
    }
    {
        Bytes bad = zlib;
        // The two header bytes of a zlib stream, read as one number, must be a multiple of 31.
        // Turning over the lowest bit changes it by one, so it no longer is: 0x78DA is 31 x 998,
        // 0x78DB is not a multiple.
        bad[1] ^= 1;
        cases.push_back({"zlib check", BuildPng({Ihdr(8, 2, 8, 0), {}, bad}), "Invalid IDAT flags", ZAM_ERROR_ZLIB_CHECK});
    }
    {
        Bytes bad = Filtered(samples, 8);
        // The first byte is the filter of the first row; PNG defines 0 to 4.
        bad[0] = 5;
        cases.push_back({"filter 5", BuildPng({Ihdr(8, 2, 8, 0), {}, Compress(bad, 6)}), "Invalid Filter Type: 5",
                         ZAM_ERROR_PNG_FILTER});
    }
    {
        // Fixed block: 'A', length 3, distance symbol 30.
        DeflateBitWriter bits;
        bits.Put(0x78, 8);
        bits.Put(0x01, 8);
        // The first two pairs are the last-block bit and type 1, fixed codes. Huffman codes go out
        // from their highest bit while the writer starts at the lowest, so they are given
        // reversed: A has the code 01110001 and is put as 0x8e, and distance symbol 30, 11110, as
        // 0x0f.
        for (auto [v, n] : {std::pair<std::uint32_t, int>{1, 1}, {1, 2}, {0x8e, 8}, {0x40, 7}, {0x0f, 5}}) bits.Put(v, n);
        Bytes data = bits.Take();
        // Zero bytes follow so that the stream does not end right at the bad symbol.
        data.resize(data.size() + 8, 0);
        cases.push_back({"distance 30", BuildPng({Ihdr(8, 2, 8, 0), {}, data}), "Invalid Huffman Distance Value",
                         ZAM_ERROR_DISTANCE_SYMBOL});
    }
    {
        // Three rows of data for a header that says two. The same bytes are used twice: stored,
        // they bring one message, and compressed, another, both with the same cause.
        const Bytes longer = Filtered(Grey8(8, 3, 19), 8);
        cases.push_back({"extra data", BuildPng({Ihdr(8, 2, 8, 0), {}, Compress(longer, 0)}), "Extra data",
                         ZAM_ERROR_PNG_FINAL_CHECKS});
        cases.push_back({"missing end", BuildPng({Ihdr(8, 2, 8, 0), {}, Compress(longer, 9)}),
                         "Missing Last End Marker\n", ZAM_ERROR_PNG_FINAL_CHECKS});
    }
    for (const Case& c : cases) {
        const PngRun run = DecodePng(c.png);
        EXPECT_EQ(run.end, TavPngEventFailed) << c.what;
        EXPECT_EQ(run.fault, c.cause) << c.what;
        if (c.line != nullptr) {
            EXPECT_TRUE(Said(run, c.line)) << c.what << testing::PrintToString(run.lines);
        }
    }
}

TEST(TavPng, TransparencyOnAlphaImagesIsIgnored) {
    // Grey with alpha has two bytes per pixel, so 8 pixels make a row of 16.
    const Bytes samples = Grey8(8 * 2, 3, 23);
    const PngRun run = DecodePng(BuildPng({Ihdr(8, 3, 8, 4), {{"tRNS", {0, 1}}}, Compress(Filtered(samples, 16), 6)}));
    EXPECT_EQ(run.end, TavPngEventDone);
    EXPECT_TRUE(Said(run, "tRNS chunk for Grayscale and RGB Alpha Images Prohibited"));
    EXPECT_TRUE(run.pixels == samples);
    // The one block is the header's description; the ignored tRNS must not add its own.
    EXPECT_EQ(run.blocks.size(), 1u);
}

TEST(TavPng, FiltersAndUnpacking) {
    // Depth 2 greys, Sub filter: each byte adds the byte before it.
    const Bytes row = {1, 0x40, 0x01};  // filter 1: bytes 0x40, 0x41 -> pixels 1 0 0 0, 1 0 0 1
    const PngRun run = DecodePng(BuildPng({Ihdr(8, 1, 2, 0), {}, Compress(row, 6)}));
    ASSERT_EQ(run.end, TavPngEventDone);
    // The samples keep their 2-bit values and are not stretched to 0 to 255.
    EXPECT_EQ(run.pixels, (Bytes{1, 0, 0, 0, 1, 0, 0, 1}));
}

TEST(TavPng, PackedSamplesUnpackAsOneAtATime) {
    // Every depth and sample count a row can have, against the plain form;
    // nothing past the last sample is written.
    std::mt19937 rng(14);
    Bytes packed(1024);
    for (auto& b : packed) b = static_cast<std::uint8_t>(rng());
    for (int depth : {1, 2, 4})
        for (int samples = 0; samples <= 1024; ++samples) {
            SCOPED_TRACE(testing::Message() << "depth " << depth << ", " << samples << " samples");
            // Rounded up to whole bytes: 3 samples of 4 bits are 12 bits and take 2 bytes; 0
            // samples take none.
            const int bytes = (samples * depth + 7) / 8;
            const Bytes in(packed.begin(), packed.begin() + bytes);  // exactly the bytes that hold them
            // The buffers are 8 bytes longer than the longest row. The fill 0xA5 is larger than a
            // sample of 4 bits can be, so a byte written past the last sample shows up when the
            // whole buffers are compared.
            Bytes fast(1032, 0xA5), plain(1032, 0xA5);
            TavPngUnpackBits(in.data(), samples, depth, fast.data());
            TavPngUnpackBitsReference(in.data(), samples, depth, plain.data());
            ASSERT_EQ(fast, plain);
        }
}

TEST(TavPng, PackedRowsDecodeAsLibpngDoes) {
    // Greys and palette indices of 1, 2 and 4 bits, every width, each filter
    // over random filtered bytes (any such bytes are a valid image).
    std::mt19937 rng(41);
    Bytes palette(3 * 16);
    for (auto& b : palette) b = static_cast<std::uint8_t>(rng());
    for (int depth : {1, 2, 4})
        for (int colourType : {0, 3})
            for (int width = 1; width <= 256; ++width)
                for (std::uint8_t filter = 0; filter <= 4; ++filter) {
                    SCOPED_TRACE(testing::Message() << "depth " << depth << ", type " << colourType << ", width "
                                                    << width << ", filter " << int(filter));
                    // Five samples of 2 bits need 2 bytes, of which 6 bits are left over. Those
                    // bits are random here and must not show in the pixels. Three rows give the
                    // filters that look upwards a decoded row to work from.
                    const int rowBytes = (width * depth + 7) / 8, height = 3;
                    Bytes rows(static_cast<std::size_t>(rowBytes) * height);
                    for (auto& b : rows) b = static_cast<std::uint8_t>(rng());
                    PngParts parts{Ihdr(width, height, depth, colourType), {}, Compress(Filtered(rows, rowBytes, filter), 6)};
                    // The palette gets exactly as many entries as the depth can index, 2, 4 or 16,
                    // so random bytes cannot name an entry that is not there.
                    if (colourType == 3)
                        parts.before = {{"PLTE", Bytes(palette.begin(), palette.begin() + 3 * (1 << depth))}};
                    const Bytes file = BuildPng(parts);
                    const PngRun run = DecodePng(file);
                    const Reference ref = ReadWithLibpng(file);
                    ASSERT_TRUE(ref.ok);
                    ASSERT_EQ(run.end, TavPngEventDone);
                    ASSERT_EQ(run.pixels, ref.samples);
                }
}

TEST(TavPng, WindowAndDiagnostics) {
    // No window: the image ends with event 7.
    const Bytes png = BuildPng({Ihdr(8, 1, 8, 0), {}, Compress(Filtered(Bytes(8, 1), 8), 6)});
    std::vector<std::string> lines;
    auto decoder = std::make_unique<TavPngDecoder>();
    TavPngSetDiagnostics(*decoder, &Collect, &lines);
    // One byte too few is refused with 1 and a message, and the decoder is left without a window;
    // the run below has to end because of it.
    EXPECT_EQ(TavPngSetWindow(*decoder, window, TavPngWindowBytes - 1), 1);
    EXPECT_EQ(lines, std::vector<std::string>{"Buffer allocated for LZ window is too small"});
    TavPngMemoryHost host;
    host.data = png.data();
    host.served = png.size();
    EXPECT_EQ(TavPngRunFromMemory(*decoder, host), TavPngEventCancelled);
    EXPECT_EQ(decoder->fault, ZAM_ERROR_WORK_BUFFER_SMALL);
    EXPECT_TRUE(std::find(lines.begin(), lines.end(), "PNG decoder was aborted") != lines.end());

    // A decoder without diagnostics says nothing; a stale token does nothing.
    TavPngSetWindow(*decoder, window, TavPngWindowBytes);
    // Cleared after the decoder has been given a proper window, so the final check sees only what
    // is said from here on. The same decoder is used again after its cancelled run.
    lines.clear();
    TavPngSetDiagnostics(*decoder, nullptr, nullptr);
    TavPngMemoryHost quiet;
    quiet.data = png.data();
    quiet.served = png.size();
    TavPngRunFromMemory(*decoder, quiet, 0);
    const int token = quiet.token;
    // A step with a token that is not the current one must leave the pending resume alone, which
    // the next line checks before the run is carried on by hand.
    TavPngStep(*decoder, token - 4);
    ASSERT_NE(quiet.resume, nullptr);
    while (quiet.resume != nullptr) {
        const auto f = quiet.resume;
        // Cleared before the call, because the call may store the next resume in the same place;
        // clearing it afterwards would lose that one and end the loop early.
        quiet.resume = nullptr;
        f(*decoder, quiet.token);
    }
    EXPECT_EQ(quiet.end, TavPngEventDone);
    EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace zamtest

#include "tav/tav_png.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "tav/tav_inflate.h"

namespace {

enum class TavPngState : std::uint8_t {
    Start,
    Signature,
    CrcCheck,
    NextChunk,
    Chunk,
    ImageDataFirst,
    ImageDataReady,
    Rows,
    FinalChecks,
    Drain,
    ImageCrc,
    Finished,
};

// What a checked chunk goes on to.
enum class TavPngChunkKind : std::uint8_t { Header, Palette, Transparency, Background, Text, End, Other };

// A piece of image data in one half of the input buffer.
enum class TavPngPiece : std::uint8_t { Empty, Prepared, Sent, Ready };

struct TavPngDecoder {
    TavPngState state;
    int token;
    bool running;
    TavPngHostCallback host;
    int userArgument;
    int position;
    std::int32_t totalLength;
    std::uint64_t byteCount;
    std::uint32_t chunkLength;
    std::uint8_t chunkType[4];
    TavPngChunkKind chunkKind;
    std::uint32_t crc;

    // IHDR
    int width, height, bitDepth, colourType, compression, filter, interlace;
    bool paletteRead, transparencyRead, backgroundRead, imageDataStarted;
    int paletteBytes;
    int transparencyBytes;
    int background[3];

    // Image data input: pieces in the two halves, read in offset order.
    std::uint32_t chunkLeft;  // bytes of the IDAT chunk not yet requested
    TavPngPiece piece[2];
    int pieceLength[2];
    int pieceOffset[2];
    int queue[2];  // halves in offset order; queue[0] is being read
    int queued;
    bool reading;  // the inflater has the front piece
    enum class LookAhead : std::uint8_t { None, Wanted, Sent, Ready } lookAhead;
    int lookAheadOffset;

    TavInflater inflater;
    std::uint32_t consumed;  // inflater output taken into rows
    std::uint32_t blocksAtLastRow;
    std::uint32_t badLiterals;
    bool dictionaryReported, pastEndReported;
    int rowLength;
    int pixelBytes;  // byte distance of the filters
    int rowsDone;

    std::uint8_t input[TavPngInputBytes];
    std::uint8_t lookAheadBytes[TavPngLookAheadBytes];
    std::uint8_t palette[1024];  // the palette, and later each unpacked row
    std::uint8_t transparency[256];
    std::uint8_t rows[2][2048];
    int currentRow;
    char text[64];
};

constinit thread_local TavPngDecoder tavPng{};
constinit thread_local std::uint8_t* tavPngWindow = nullptr;

void TavPngSilent(const char*) {}
constinit std::atomic<TavPngDiagnosticSink> tavPngSink{&TavPngWriteStandardError};

TavPngDecoder& d = tavPng;

// ---- CRC-32 of the PNG specification, eight bytes at a time ----

struct TavCrcTables {
    std::uint32_t t[8][256];
};

constexpr TavCrcTables TavMakeCrcTables() {
    TavCrcTables c{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t v = n;
        for (int k = 0; k < 8; ++k) v = (v & 1) ? 0xedb88320u ^ (v >> 1) : v >> 1;
        c.t[0][n] = v;
    }
    for (int k = 1; k < 8; ++k)
        for (int n = 0; n < 256; ++n) c.t[k][n] = (c.t[k - 1][n] >> 8) ^ c.t[0][c.t[k - 1][n] & 0xff];
    return c;
}

constinit const TavCrcTables tavCrc = TavMakeCrcTables();

// Running CRC, kept complemented as the PNG specification starts it.
std::uint32_t TavCrcUpdate(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
    while (n >= 8) {
        std::uint32_t lo = crc ^ (p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24);
        crc = tavCrc.t[7][lo & 0xff] ^ tavCrc.t[6][(lo >> 8) & 0xff] ^ tavCrc.t[5][(lo >> 16) & 0xff] ^
              tavCrc.t[4][lo >> 24] ^ tavCrc.t[3][p[4]] ^ tavCrc.t[2][p[5]] ^ tavCrc.t[1][p[6]] ^
              tavCrc.t[0][p[7]];
        p += 8;
        n -= 8;
    }
    while (n-- > 0) crc = tavCrc.t[0][(crc ^ *p++) & 0xff] ^ (crc >> 8);
    return crc;
}

std::uint32_t TavBig32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// ---- diagnostics ----

[[gnu::format(printf, 1, 2)]] void TavPngSay(const char* format, ...) {
    const TavPngDiagnosticSink sink = tavPngSink.load(std::memory_order_relaxed);
    if (sink == nullptr) return;
    char line[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    sink(line);
}

// ---- talking to the host ----

int TavPngSend(int event, void* record) {
    return d.host != nullptr ? d.host(event, d.userArgument, record) : 0;
}

void TavPngStop() {
    d.state = TavPngState::Start;
    d.running = false;
    d.host = nullptr;
}

// Refusal: the messages are written, then the host hears of it.
void TavPngFail(const char* summary = nullptr) {
    if (summary != nullptr) TavPngSay("%s", summary);
    TavPngSend(TavPngEventFailed, nullptr);
    TavPngStop();
}

// Sends a request for length bytes at the current position. false: the host
// could not serve it, and the run is over.
bool TavPngRequestAt(std::uint8_t* dest, int offset, int length, bool resume) {
    TavPngRequest request{dest, offset, length, resume ? &TavPngStep : nullptr, d.token};
    if (TavPngSend(TavPngEventNeedData, &request) == 0) {
        TavPngStop();
        return false;
    }
    return true;
}

bool TavPngRequest(std::uint8_t* dest, int length, TavPngState next) {
    const int offset = d.position;
    d.position += length;
    d.state = next;
    return TavPngRequestAt(dest, offset, length, true);
}

// ---- IHDR and the descriptive chunks ----

bool TavPngDepthAllowed(int colourType, int depth) {
    switch (colourType) {
        case 0:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2:
        case 4:
        case 6:
            return depth == 8 || depth == 16;
        default:
            return false;
    }
}

int TavPngChannels(int colourType) {
    switch (colourType) {
        case 2:
            return 3;
        case 4:
            return 2;
        case 6:
            return 4;
        default:
            return 1;
    }
}

bool TavPngReadHeader(const std::uint8_t* p) {
    d.width = static_cast<int>(TavBig32(p) > 0x7fffffff ? 0x7fffffff : TavBig32(p));
    d.height = static_cast<int>(TavBig32(p + 4) > 0x7fffffff ? 0x7fffffff : TavBig32(p + 4));
    d.bitDepth = p[8];
    d.colourType = p[9];
    d.compression = p[10];
    d.filter = p[11];
    d.interlace = p[12];
    const int depth = d.bitDepth;
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) {
        TavPngSay("Invalid Image Depth: %d", depth);
        return false;
    }
    if (d.width > TavPngMaxWidth) {
        TavPngSay("IMAGE WIDTH of %d > MAX WIDTH of %d", d.width, TavPngMaxWidth);
        return false;
    }
    if (d.height > TavPngMaxHeight) {
        TavPngSay("IMAGE HEIGHT of %d > MAX HEIGHT of %d", d.height, TavPngMaxHeight);
        return false;
    }
    if (d.interlace != 0) {
        TavPngSay("Interlaced Images Not Supported");
        return false;
    }
    if (d.compression != 0) {
        TavPngSay("Invalid Compression Method");
        return false;
    }
    if (d.filter != 0) {
        TavPngSay("Invalid Filter Method ");
        return false;
    }
    if (d.colourType != 0 && d.colourType != 2 && d.colourType != 3 && d.colourType != 4 && d.colourType != 6) {
        TavPngSay("Invalid Color Type");
        return false;
    }
    if (!TavPngDepthAllowed(d.colourType, depth)) {
        TavPngSay("Invalid Image Depth: %d", depth);
        return false;
    }
    if (d.width == 0 || d.height == 0) {
        TavPngSay("Invalid Image Size");
        return false;
    }
    return true;
}

bool TavPngReadPalette(const std::uint8_t* p, std::uint32_t n) {
    if (d.colourType == 0 || d.colourType == 4) {
        TavPngSay("ERROR: Grayscale image contains a PLTE block");
        return false;
    }
    if (d.paletteRead) {
        TavPngSay("Duplicate PLTE block");
        return false;
    }
    if (n == 0) {
        TavPngSay("PLTE chunk contains no data");
        d.paletteRead = true;
        d.paletteBytes = 0;
        return true;
    }
    if (n % 3 != 0) {
        TavPngSay("PLTE chunk length not divisible by 3");
        return false;
    }
    if (d.colourType == 3 && n > 3u << d.bitDepth) {
        TavPngSay("PLTE chunk length too large for Palette image");
        return false;
    }
    if (n > 768) {
        TavPngSay("PLTE chunk length too large");
        return false;
    }
    std::memcpy(d.palette, p, n);
    d.paletteBytes = static_cast<int>(n);
    d.paletteRead = true;
    return true;
}

bool TavPngReadTransparency(const std::uint8_t* p, std::uint32_t n) {
    if (d.colourType == 3 && !d.paletteRead) {
        TavPngSay("PLTE Chunk has not been read before the tRNS chunk");
        return false;
    }
    if (d.transparencyRead) {
        TavPngSay("Duplicate tRNS chunk");
        return false;
    }
    if (n == 0) {
        TavPngSay("tRNS chunk contains no data");
        d.transparencyRead = true;
        d.transparencyBytes = 0;
        return true;
    }
    const std::uint32_t limit = 1u << d.bitDepth;
    switch (d.colourType) {
        case 0:
            if (n != 2) {
                TavPngSay("tRNS chunk length incorrect size for GrayScale ");
                return false;
            }
            if ((p[0] << 8 | p[1]) >= static_cast<int>(limit)) {
                TavPngSay("tRNS value too large for grayscale");
                return false;
            }
            break;
        case 2:
            if (n != 6) {
                TavPngSay("tRNS chunk length incorrect size for RGB image ");
                return false;
            }
            for (int i = 0; i < 3; ++i)
                if (static_cast<std::uint32_t>(p[2 * i] << 8 | p[2 * i + 1]) >= limit) {
                    TavPngSay("tRNS value too large for RGB image");
                    return false;
                }
            break;
        case 3:
            if (n > 256 || static_cast<int>(n) > d.paletteBytes / 3) {
                TavPngSay("tRNS chunk length too large");
                return false;
            }
            break;
        case 4:
        case 6:
            // Not counted as read, and not a refusal.
            TavPngSay("tRNS chunk for Grayscale and RGB Alpha Images Prohibited");
            return true;
        default:
            TavPngSay("Invalid color type when processing tRNS chunk");
            return true;
    }
    std::memcpy(d.transparency, p, n);
    d.transparencyBytes = static_cast<int>(n);
    d.transparencyRead = true;
    return true;
}

bool TavPngReadBackground(const std::uint8_t* p, std::uint32_t n) {
    if (d.backgroundRead) {
        TavPngSay("Duplicate bKGD chunk");
        return false;
    }
    const int limit = 1 << d.bitDepth;
    switch (d.colourType) {
        case 0:
        case 4:
            if (n != 2) {
                TavPngSay("bKGD chunk length incorrect size for Grayscale");
                return false;
            }
            d.background[0] = p[0] << 8 | p[1];
            if (d.background[0] >= limit) {
                TavPngSay("bKGD grayscale value too large");
                return false;
            }
            break;
        case 2:
        case 6:
            if (n != 6) {
                TavPngSay("bKGD chunk length incorrect size for RGB");
                return false;
            }
            for (int i = 0; i < 3; ++i) {
                d.background[i] = p[2 * i] << 8 | p[2 * i + 1];
                if (d.background[i] >= limit) {
                    TavPngSay("bKGD RGB color too large");
                    return false;
                }
            }
            break;
        case 3:
            if (n != 1) {
                TavPngSay("bKGD chunk length incorrect size for Palette");
                return false;
            }
            d.background[0] = p[0];
            if (d.background[0] >= limit) {
                TavPngSay("bKGD palette index too large");
                return false;
            }
            break;
        default:
            TavPngSay("bKGD chunk not supported for color type %d", d.colourType);
            return true;
    }
    d.backgroundRead = true;
    return true;
}

void TavPngEmit(const void* data, int length, int row = -1) {
    TavPngBlock block{static_cast<const std::uint8_t*>(data), length, row};
    TavPngSend(TavPngEventBlock, &block);
}

void TavPngEmitText(int length) { TavPngEmit(d.text, length); }

void TavPngEmitDescription() {
    TavPngEmitText(std::snprintf(d.text, sizeof d.text, "%d\n%d %d\n%d\n", d.colourType, d.width, d.height,
                                 d.bitDepth));
    if (d.transparencyRead && d.transparencyBytes > 0) {
        TavPngEmitText(std::snprintf(d.text, sizeof d.text, "tran %d\n", d.transparencyBytes));
        TavPngEmit(d.transparency, d.transparencyBytes);
        TavPngEmitText(std::snprintf(d.text, sizeof d.text, "\n"));
    }
    if (d.backgroundRead) {
        if (d.colourType == 2 || d.colourType == 6)
            TavPngEmitText(std::snprintf(d.text, sizeof d.text, "bkgd %d %d %d\n", d.background[0],
                                         d.background[1], d.background[2]));
        else
            TavPngEmitText(std::snprintf(d.text, sizeof d.text, "bkgd %d\n", d.background[0]));
    }
    if (d.paletteRead && d.paletteBytes > 0) {
        TavPngEmitText(std::snprintf(d.text, sizeof d.text, "plte %d\n", d.paletteBytes));
        TavPngEmit(d.palette, d.paletteBytes);
    }
}

// ---- image data input ----

// Marks every piece the host has now served as in place, in offset order,
// and runs the chunk CRC over it.
void TavPngTakeServed() {
    for (int i = 0; i < d.queued; ++i) {
        const int h = d.queue[i];
        if (d.piece[h] == TavPngPiece::Sent) {
            d.piece[h] = TavPngPiece::Ready;
            d.crc = TavCrcUpdate(d.crc, d.input + h * TavPngHalfBytes, static_cast<std::size_t>(d.pieceLength[h]));
        }
    }
    if (d.lookAhead == TavPngDecoder::LookAhead::Sent) d.lookAhead = TavPngDecoder::LookAhead::Ready;
}

// Prepares the refill of half h with the next bytes of the chunk.
void TavPngPrepare(int h) {
    const int n = d.chunkLeft < TavPngHalfBytes ? static_cast<int>(d.chunkLeft) : TavPngHalfBytes;
    d.piece[h] = TavPngPiece::Prepared;
    d.pieceLength[h] = n;
    d.pieceOffset[h] = d.position;
    d.position += n;
    d.chunkLeft -= static_cast<std::uint32_t>(n);
    d.queue[d.queued++] = h;
    if (d.chunkLeft == 0) d.lookAhead = TavPngDecoder::LookAhead::Wanted;
}

// Sends every prepared refill and a wanted look-ahead, the last with resume.
// false when there was nothing to send (or the host gave up).
bool TavPngSendPending(bool& sent) {
    sent = false;
    int last = -1;
    for (int i = 0; i < d.queued; ++i)
        if (d.piece[d.queue[i]] == TavPngPiece::Prepared) last = i;
    const bool lookAhead = d.lookAhead == TavPngDecoder::LookAhead::Wanted;
    for (int i = 0; i < d.queued; ++i) {
        const int h = d.queue[i];
        if (d.piece[h] != TavPngPiece::Prepared) continue;
        d.piece[h] = TavPngPiece::Sent;
        sent = true;
        if (!TavPngRequestAt(d.input + h * TavPngHalfBytes, d.pieceOffset[h], d.pieceLength[h],
                             i == last && !lookAhead))
            return false;
    }
    if (lookAhead) {
        // Bytes past the PNG data are not served; they read as zeros.
        std::memset(d.lookAheadBytes, 0, sizeof d.lookAheadBytes);
        d.lookAhead = TavPngDecoder::LookAhead::Sent;
        d.lookAheadOffset = d.position;
        sent = true;
        if (!TavPngRequestAt(d.lookAheadBytes, d.position, TavPngLookAheadBytes, true)) return false;
    }
    return true;
}

enum class TavPngFeed : std::uint8_t { Fed, Wait, Exhausted, Stopped };

// Gives the inflater its next piece once the one it had is used up.
TavPngFeed TavPngNextPiece() {
    if (d.reading) {
        // The front piece is used up: its half takes the chunk's next bytes.
        const int h = d.queue[0];
        d.queue[0] = d.queue[1];
        --d.queued;
        d.piece[h] = TavPngPiece::Empty;
        d.reading = false;
        if (d.chunkLeft > 0) TavPngPrepare(h);
    }
    for (;;) {
        if (d.queued > 0) {
            const int h = d.queue[0];
            if (d.piece[h] == TavPngPiece::Ready) {
                TavInflaterFeed(d.inflater, d.input + h * TavPngHalfBytes, d.pieceLength[h]);
                d.reading = true;
                return TavPngFeed::Fed;
            }
            bool sent = false;
            if (!TavPngSendPending(sent)) return TavPngFeed::Stopped;
            return TavPngFeed::Wait;
        }
        // The chunk's data is used up: the look-ahead tells what follows.
        if (d.lookAhead != TavPngDecoder::LookAhead::Ready) {
            bool sent = false;
            if (d.lookAhead == TavPngDecoder::LookAhead::None) d.lookAhead = TavPngDecoder::LookAhead::Wanted;
            if (!TavPngSendPending(sent)) return TavPngFeed::Stopped;
            return TavPngFeed::Wait;
        }
        const std::uint8_t* la = d.lookAheadBytes;
        const std::uint32_t stored = TavBig32(la);
        const std::uint32_t computed = d.crc ^ 0xffffffffu;
        if (std::memcmp(la + 8, "IDAT", 4) != 0) return TavPngFeed::Exhausted;
        if (computed != stored) {
            TavPngSay("Invalid CRC: %lx, %lx", static_cast<unsigned long>(computed), static_cast<unsigned long>(stored));
            TavPngFail();
            return TavPngFeed::Stopped;
        }
        const std::uint32_t length = TavBig32(la + 4);
        d.byteCount += static_cast<std::uint64_t>(length) + 12;
        if (d.byteCount > static_cast<std::uint64_t>(d.totalLength)) {
            TavPngFail("PNG file byte count exceeds file size");
            return TavPngFeed::Stopped;
        }
        const int taken = length < TavPngHalfBytes ? static_cast<int>(length) : TavPngHalfBytes;
        std::memcpy(d.input, la + 12, static_cast<std::size_t>(taken));
        d.crc = TavCrcUpdate(0xffffffffu, la + 8, 4);
        d.crc = TavCrcUpdate(d.crc, d.input, static_cast<std::size_t>(taken));
        d.position = d.lookAheadOffset + 12 + taken;
        d.chunkLeft = length - static_cast<std::uint32_t>(taken);
        d.piece[0] = TavPngPiece::Ready;
        d.pieceLength[0] = taken;
        d.queue[0] = 0;
        d.queued = 1;
        d.lookAhead = d.chunkLeft == 0 ? TavPngDecoder::LookAhead::Wanted : TavPngDecoder::LookAhead::None;
    }
}

// The message of an inflater fault, and whether it lies in the zlib header.
bool TavPngSayFault(TavInflateFault fault) {
    switch (fault) {
        case TavInflateFault::Method:
            TavPngSay("Invalid Compression Method - Not (8) Deflate");
            return true;
        case TavInflateFault::Check:
            TavPngSay("Invalid IDAT flags");
            return true;
        case TavInflateFault::Window:
            TavPngSay("Invalid Compression Window");
            return true;
        case TavInflateFault::BlockType:
            TavPngSay("Invalid Compression Type");
            break;
        case TavInflateFault::StoredLength:
            TavPngSay("Invalid Literal Count");
            break;
        case TavInflateFault::CodeLengths:
            TavPngSay("Invalid Huffman Code Lengths");
            break;
        case TavInflateFault::DistanceSymbol:
            TavPngSay("Invalid Huffman Distance Value");
            break;
        case TavInflateFault::DistanceTooFar:
            TavPngSay("Invalid Huffman Distance Too Far Back");
            break;
        default:
            TavPngSay("Invalid Compressed Data");
            break;
    }
    return false;
}

void TavPngFailInflate(const char* summary) {
    const bool header = TavPngSayFault(d.inflater.fault);
    if (header)
        summary = "Error at start of IDAT processing";
    else if (d.inflater.blocks <= 1 && d.inflater.total == 0 && d.rowsDone == 0)
        summary = "Error in start new data set ";
    TavPngFail(summary);
}

void TavPngNoteTolerated() {
    if (d.inflater.presetDictionary && !d.dictionaryReported) {
        d.dictionaryReported = true;
        TavPngSay("Preset dictionary flag set");
    }
    for (; d.badLiterals < d.inflater.badLiterals; ++d.badLiterals) TavPngSay("Invalid Huffman Literal Value");
}

// Runs the inflater until `want` bytes wait in the window. false: the step
// must return (waiting for input, or the run is over); ended: the stream had
// ended before.
bool TavPngInflate(std::uint32_t want, bool& ended) {
    ended = false;
    while (d.inflater.total - d.consumed < want) {
        const TavInflateStop stop = TavInflaterRun(d.inflater, d.consumed + want, ~0u);
        TavPngNoteTolerated();
        switch (stop) {
            case TavInflateStop::Reached:
                break;
            case TavInflateStop::Ended:
                ended = true;
                return true;
            case TavInflateStop::NeedInput:
                switch (TavPngNextPiece()) {
                    case TavPngFeed::Fed:
                        break;
                    case TavPngFeed::Exhausted:
                        TavPngSay("Image data ends before the image");
                        TavPngFail("Error in Processing Image Data");
                        return false;
                    default:
                        return false;
                }
                break;
            default:
                TavPngFailInflate("Error in Processing Image Data");
                return false;
        }
    }
    return true;
}

// ---- rows ----

inline std::uint8_t TavPaeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

void TavPngUnfilter(int type, std::uint8_t* row, const std::uint8_t* prior, int n, int bpp) {
    switch (type) {
        case 1:
            for (int i = bpp; i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
            break;
        case 2:
            for (int i = 0; i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
            break;
        case 3:
            for (int i = 0; i < bpp && i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + (prior[i] >> 1));
            for (int i = bpp; i < n; ++i)
                row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - bpp] + prior[i]) >> 1));
            break;
        case 4:
            for (int i = 0; i < bpp && i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
            for (int i = bpp; i < n; ++i)
                row[i] = static_cast<std::uint8_t>(row[i] + TavPaeth(row[i - bpp], prior[i], prior[i - bpp]));
            break;
        default:
            break;
    }
}

// The row as one byte per sample; returns its length.
int TavPngUnpack(const std::uint8_t* row, const std::uint8_t*& out) {
    const int samples = d.width * TavPngChannels(d.colourType);
    std::uint8_t* o = d.palette;
    switch (d.bitDepth) {
        case 8:
            out = row;
            return samples;
        case 16:
            for (int i = 0; i < samples; ++i) o[i] = row[2 * i];
            break;
        default: {
            const int depth = d.bitDepth, perByte = 8 / depth, mask = (1 << depth) - 1;
            for (int i = 0; i < samples; ++i) {
                const int shift = 8 - depth * (i % perByte + 1);
                o[i] = static_cast<std::uint8_t>((row[i / perByte] >> shift) & mask);
            }
            break;
        }
    }
    out = o;
    return samples;
}

// Copies n bytes of the window, from the first not yet taken.
void TavPngTake(std::uint8_t* dst, std::uint32_t n) {
    const std::uint32_t at = d.consumed & (TavInflateRingBytes - 1);
    const std::uint32_t first = n < TavInflateRingBytes - at ? n : TavInflateRingBytes - at;
    std::memcpy(dst, tavPngWindow + at, first);
    std::memcpy(dst + first, tavPngWindow, n - first);
    d.consumed += n;
}

// After a row: the pending requests go out, the last with resume; or a pause.
void TavPngHandBack() {
    bool sent = false;
    if (!TavPngSendPending(sent)) return;
    if (!sent) {
        TavPngResume resume{&TavPngStep, d.token};
        TavPngSend(TavPngEventPause, &resume);
    }
}

// One row per call. false: the step returns.
bool TavPngRow() {
    const std::uint32_t want = static_cast<std::uint32_t>(d.rowLength) + 1;
    bool ended = false;
    if (!TavPngInflate(want, ended)) return false;
    std::uint8_t* row = d.rows[d.currentRow];
    const std::uint8_t* prior = d.rows[d.currentRow ^ 1];
    std::uint8_t type = 0;
    if (ended) {
        // Past the final block every byte reads as 0.
        if (!d.pastEndReported) {
            d.pastEndReported = true;
            TavPngSay(d.inflater.blockType == 0 ? "Premature End-Of-File 1" : "Premature End-Of-File 2");
        }
        std::uint8_t bytes[2049] = {};
        const std::uint32_t have = d.inflater.total - d.consumed;
        TavPngTake(bytes, have < want ? have : want);
        type = bytes[0];
        std::memcpy(row, bytes + 1, static_cast<std::size_t>(d.rowLength));
    } else {
        TavPngTake(&type, 1);
        TavPngTake(row, static_cast<std::uint32_t>(d.rowLength));
    }
    if (type > 4) {
        TavPngSay("Invalid Filter Type: %d", type);
        TavPngFail("Error in Processing Image Data");
        return false;
    }
    TavPngUnfilter(type, row, prior, d.rowLength, d.pixelBytes);
    const std::uint8_t* unpacked = nullptr;
    const int n = TavPngUnpack(row, unpacked);
    TavPngEmit(unpacked, n, d.rowsDone);
    if (!d.running) return false;
    d.currentRow ^= 1;
    ++d.rowsDone;
    if (d.byteCount > static_cast<std::uint64_t>(d.totalLength)) {
        TavPngFail("PNG file byte count exceeds file size");
        return false;
    }
    TavPngHandBack();
    return false;
}

// After the last row the stream must end where the rows do.
bool TavPngFinalChecks() {
    while (d.inflater.mode != TavInflateMode::Ended) {
        const TavInflateStop stop = TavInflaterRun(d.inflater, ~0u, d.inflater.total);
        TavPngNoteTolerated();
        switch (stop) {
            case TavInflateStop::Ended:
                break;
            case TavInflateStop::NeedInput:
                switch (TavPngNextPiece()) {
                    case TavPngFeed::Fed:
                        break;
                    case TavPngFeed::Exhausted:
                        TavPngSay(d.inflater.blocks == d.blocksAtLastRow ? "Missing Last End Marker\n"
                                                                          : "Missing End Marker");
                        TavPngFail("Error in final processing checks");
                        return false;
                    default:
                        return false;
                }
                break;
            case TavInflateStop::Full:
                if (d.inflater.mode == TavInflateMode::Stored)
                    TavPngSay("Extra data");
                else
                    TavPngSay(d.inflater.blocks == d.blocksAtLastRow ? "Missing Last End Marker\n"
                                                                      : "Missing End Marker");
                TavPngFail("Error in final processing checks");
                return false;
            default:
                TavPngFailInflate("Error in final processing checks");
                return false;
        }
    }
    d.state = TavPngState::Drain;
    return true;
}

// Passes over the rest of the image data (the Adler-32 and anything after
// it), so that its CRC is complete, up to the chunk that follows it.
bool TavPngDrain() {
    for (;;) {
        switch (TavPngNextPiece()) {
            case TavPngFeed::Fed:
                continue;  // taken whole: the next call drops it
            case TavPngFeed::Exhausted:
                return TavPngRequest(d.input, 4, TavPngState::ImageCrc), false;
            default:
                return false;
        }
    }
}

void TavPngBeginImageData() {
    d.queue[0] = 0;
    d.queued = 1;
    d.piece[0] = TavPngPiece::Ready;
    if (d.pieceLength[1] > 0) {
        d.queue[1] = 1;
        d.queued = 2;
        d.piece[1] = TavPngPiece::Ready;
    }
    d.crc = TavCrcUpdate(0xffffffffu, d.chunkType, 4);
    d.crc = TavCrcUpdate(d.crc, d.input, static_cast<std::size_t>(d.pieceLength[0] + d.pieceLength[1]));
    d.reading = false;
}

bool TavPngStepOnce() {
    switch (d.state) {
        case TavPngState::Start: {
            const int token = d.token;
            const TavPngHostCallback host = d.host;
            const int userArgument = d.userArgument;
            const std::int32_t total = d.totalLength;
            std::memset(&d, 0, sizeof d);
            d.token = token;
            d.host = host;
            d.userArgument = userArgument;
            d.totalLength = total;
            d.running = true;
            return TavPngRequest(d.input, TavPngSignatureRequestBytes, TavPngState::Signature), false;
        }
        case TavPngState::Signature: {
            static constexpr std::uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
            if (std::memcmp(d.input, signature, 8) != 0) {
                TavPngFail("PNG Signature Invalid:  Not a PNG file");
                return false;
            }
            const std::uint32_t length = TavBig32(d.input + 8);
            if (length != 13) {
                TavPngSay("Invalid IHDR Chunk Length, %ld", static_cast<long>(length));
                TavPngFail();
                return false;
            }
            d.byteCount = 33;
            if (d.byteCount > static_cast<std::uint64_t>(d.totalLength)) {
                TavPngFail("PNG file byte count exceeds file size");
                return false;
            }
            if (std::memcmp(d.input + 12, "IHDR", 4) != 0) {
                TavPngFail("Invalid PNG File: Missing IHDR block");
                return false;
            }
            std::memcpy(d.chunkType, "IHDR", 4);
            d.chunkLength = 13;
            d.chunkKind = TavPngChunkKind::Header;
            return TavPngRequest(d.input, 17, TavPngState::CrcCheck), false;
        }
        case TavPngState::CrcCheck: {
            std::uint32_t crc = TavCrcUpdate(0xffffffffu, d.chunkType, 4);
            crc = TavCrcUpdate(crc, d.input, d.chunkLength) ^ 0xffffffffu;
            const std::uint32_t stored = TavBig32(d.input + d.chunkLength);
            if (crc != stored) {
                TavPngSay("Invalid CRC: %lx, %lx", static_cast<unsigned long>(crc), static_cast<unsigned long>(stored));
                TavPngFail();
                return false;
            }
            const std::uint8_t* p = d.input;
            const std::uint32_t n = d.chunkLength;
            d.state = TavPngState::NextChunk;
            switch (d.chunkKind) {
                case TavPngChunkKind::Header: {
                    if (!TavPngReadHeader(p)) {
                        TavPngFail("Error in Processing Header Chunk");
                        return false;
                    }
                    TavPngHeader header{d.width, d.height, d.bitDepth, d.colourType, d.compression, d.filter,
                                        d.interlace};
                    TavPngSend(TavPngEventHeader, &header);
                    break;
                }
                case TavPngChunkKind::Palette:
                    if (!TavPngReadPalette(p, n)) return TavPngFail("Error in Processing Palette Chunk"), false;
                    break;
                case TavPngChunkKind::Transparency:
                    if (!TavPngReadTransparency(p, n))
                        return TavPngFail("Error in Processing Transparency Chunk"), false;
                    break;
                case TavPngChunkKind::Background:
                    if (!TavPngReadBackground(p, n))
                        return TavPngFail("Error in Processing Background Chunk"), false;
                    break;
                case TavPngChunkKind::Text: {
                    TavPngBlock block{p, static_cast<int>(n), -1};
                    TavPngSend(TavPngEventText, &block);
                    break;
                }
                case TavPngChunkKind::End:
                    if (!d.imageDataStarted) {
                        TavPngSay("IEND before any image data");
                        TavPngFail();
                        return false;
                    }
                    TavPngSend(TavPngEventDone, nullptr);
                    TavPngSay("PNG decoding done");
                    TavPngStop();
                    return false;
                case TavPngChunkKind::Other:
                    break;
            }
            return d.running;
        }
        case TavPngState::NextChunk:
            return TavPngRequest(d.input, 8, TavPngState::Chunk), false;
        case TavPngState::Chunk: {
            d.chunkLength = TavBig32(d.input);
            std::memcpy(d.chunkType, d.input + 4, 4);
            d.byteCount += static_cast<std::uint64_t>(d.chunkLength) + 12;
            if (d.byteCount > static_cast<std::uint64_t>(d.totalLength)) {
                TavPngFail("PNG file byte count exceeds file size");
                return false;
            }
            const bool idat = std::memcmp(d.chunkType, "IDAT", 4) == 0;
            if (d.chunkLength > TavPngInputBytes - 4 && !idat) {
                TavPngSay("Chunk length too large, %ld", static_cast<long>(d.chunkLength));
                TavPngFail();
                return false;
            }
            const auto is = [&](const char* name) { return std::memcmp(d.chunkType, name, 4) == 0; };
            if (is("IHDR")) {
                TavPngFail("Invalid PNG File:  Multiple IHDR Chunks");
                return false;
            }
            if (idat) {
                if (d.imageDataStarted) {
                    TavPngSay("Image Contains Multiple Data Segments");
                    TavPngFail("Error at start of IDAT processing");
                    return false;
                }
                if (d.colourType == 3 && !d.paletteRead) {
                    TavPngSay("PLTE block must occur before IDAT");
                    TavPngFail("Error at start of IDAT processing");
                    return false;
                }
                d.imageDataStarted = true;
                const int first = d.chunkLength < TavPngInputBytes ? static_cast<int>(d.chunkLength) : TavPngInputBytes;
                d.chunkLeft = d.chunkLength - static_cast<std::uint32_t>(first);
                d.pieceLength[0] = first < TavPngHalfBytes ? first : TavPngHalfBytes;
                d.pieceLength[1] = first - d.pieceLength[0];
                if (first == 0) {
                    d.state = TavPngState::ImageDataFirst;  // nothing to ask for
                    return true;
                }
                return TavPngRequest(d.input, first, TavPngState::ImageDataFirst), false;
            }
            if (is("PLTE"))
                d.chunkKind = TavPngChunkKind::Palette;
            else if (is("tRNS"))
                d.chunkKind = TavPngChunkKind::Transparency;
            else if (is("bKGD"))
                d.chunkKind = TavPngChunkKind::Background;
            else if (is("tEXt"))
                d.chunkKind = TavPngChunkKind::Text;
            else if (is("IEND"))
                d.chunkKind = TavPngChunkKind::End;
            else {
                d.chunkKind = TavPngChunkKind::Other;
                static constexpr const char* known[] = {"cHRM", "gAMA", "iCCP", "sBIT", "sRGB", "hIST",
                                                        "pHYs", "sPLT", "tIME", "iTXt", "zTXt"};
                bool listed = false;
                for (const char* name : known) listed = listed || is(name);
                TavPngSay(listed ? "Chunk type not supported" : "Private chunk type not processed");
            }
            return TavPngRequest(d.input, static_cast<int>(d.chunkLength) + 4, TavPngState::CrcCheck), false;
        }
        case TavPngState::ImageDataFirst:
            TavPngBeginImageData();
            if (d.chunkLeft == 0) {
                // The whole chunk came at once: the look-ahead comes before the first row.
                d.lookAhead = TavPngDecoder::LookAhead::Wanted;
                d.state = TavPngState::ImageDataReady;
                bool sent = false;
                TavPngSendPending(sent);
                return false;
            }
            d.state = TavPngState::ImageDataReady;
            return true;
        case TavPngState::ImageDataReady: {
            TavInflaterStart(d.inflater, TavInflateVariant::Png, tavPngWindow, TavInflateRingBytes);
            TavPngNextPiece();
            const int channels = TavPngChannels(d.colourType);
            const int bits = d.bitDepth * channels;
            d.rowLength = (d.width * bits + 7) / 8;
            d.pixelBytes = bits < 8 ? 1 : bits / 8;
            std::memset(d.rows, 0, sizeof d.rows);
            d.currentRow = 0;
            TavPngEmitDescription();
            if (!d.running) return false;
            d.rowsDone = 0;
            d.state = TavPngState::Rows;
            return true;
        }
        case TavPngState::Rows:
            if (d.rowsDone == d.height) {
                d.blocksAtLastRow = d.inflater.blocks;
                d.state = TavPngState::FinalChecks;
                return true;
            }
            return TavPngRow();
        case TavPngState::FinalChecks:
            return TavPngFinalChecks();
        case TavPngState::Drain:
            return TavPngDrain();
        case TavPngState::ImageCrc: {
            const std::uint32_t computed = d.crc ^ 0xffffffffu, stored = TavBig32(d.input);
            if (computed != stored) {
                TavPngSay("Invalid CRC: %lx, %lx", static_cast<unsigned long>(computed),
                          static_cast<unsigned long>(stored));
                TavPngFail();
                return false;
            }
            d.state = TavPngState::NextChunk;
            return true;
        }
        case TavPngState::Finished:
            return false;
    }
    return false;
}

}  // namespace

void TavPngWriteStandardError(const char* line) { std::fprintf(stderr, "%s\n", line); }

void TavPngSetDiagnostics(TavPngDiagnosticSink sink) {
    tavPngSink.store(sink != nullptr ? sink : &TavPngSilent, std::memory_order_relaxed);
}

int TavPngSetWindow(std::uint8_t* buffer, int size) {
    if (buffer == nullptr || size < TavPngWindowBytes) {
        TavPngSay("Buffer allocated for LZ window is too small");
        tavPngWindow = nullptr;
        return 1;
    }
    tavPngWindow = buffer;
    return 0;
}

int TavPngCurrentToken() { return d.token; }

void TavPngStart(int userArgument, TavPngHostCallback host) {
    if (d.running && d.host != nullptr) TavPngSend(TavPngEventCancelled, nullptr);
    d.token += 4;
    d.running = true;
    d.host = host;
    d.userArgument = userArgument;
    d.state = TavPngState::Start;
    std::int32_t total = 0;
    TavPngSend(TavPngEventTotalLength, &total);
    d.totalLength = total < 0 ? 0 : total;
    TavPngSay("Starting decoding");
    TavPngStep(d.token);
}

void TavPngStep(int token) {
    if (token != d.token || !d.running) return;
    if (tavPngWindow == nullptr) {
        TavPngSend(TavPngEventCancelled, nullptr);
        TavPngSay("PNG decoder was aborted");
        TavPngStop();
        return;
    }
    TavPngTakeServed();
    while (d.running && TavPngStepOnce()) {
    }
}

#include "tav/tav_png.h"

#include <cstdarg>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "tav/tav_inflate.h"

namespace {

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

[[gnu::format(printf, 2, 3)]] void TavPngSay(TavPngDecoder& d, const char* format, ...) {
    if (d.diagnostic == nullptr) return;
    char line[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    d.diagnostic(d.diagnosticContext, line);
}

// ---- talking to the host ----

int TavPngSend(TavPngDecoder& d, int event, void* record) {
    return d.host != nullptr ? d.host(event, d.userArgument, record) : 0;
}

void TavPngStop(TavPngDecoder& d) {
    d.state = TavPngState::Start;
    d.running = false;
    d.host = nullptr;
}

// Keeps the cause of a refusal found by a chunk's reader (the first one);
// false, for the reader to return.
bool TavPngCause(TavPngDecoder& d, int cause) {
    if (d.fault == ZAM_OK) {
        d.fault = cause;
        d.faultOffset = d.position;
    }
    return false;
}

// Refusal: the cause is kept (unless a reader found one first), the messages
// are written, then the host hears of it.
void TavPngFail(TavPngDecoder& d, int cause, const char* summary = nullptr) {
    TavPngCause(d, cause);
    if (summary != nullptr) TavPngSay(d, "%s", summary);
    TavPngSend(d, TavPngEventFailed, nullptr);
    TavPngStop(d);
}

// Sends a request for length bytes at the current position. false: the host
// could not serve it, and the run is over.
bool TavPngRequestAt(TavPngDecoder& d, std::uint8_t* dest, int offset, int length, bool resume) {
    TavPngRequest request{dest, offset, length, resume ? &TavPngStep : nullptr, d.token};
    if (TavPngSend(d, TavPngEventNeedData, &request) == 0) {
        TavPngStop(d);
        return false;
    }
    return true;
}

bool TavPngRequest(TavPngDecoder& d, std::uint8_t* dest, int length, TavPngState next) {
    const int offset = d.position;
    d.position += length;
    d.state = next;
    return TavPngRequestAt(d, dest, offset, length, true);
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

bool TavPngReadHeader(TavPngDecoder& d, const std::uint8_t* p) {
    d.width = static_cast<int>(TavBig32(p) > 0x7fffffff ? 0x7fffffff : TavBig32(p));
    d.height = static_cast<int>(TavBig32(p + 4) > 0x7fffffff ? 0x7fffffff : TavBig32(p + 4));
    d.bitDepth = p[8];
    d.colourType = p[9];
    d.compression = p[10];
    d.filter = p[11];
    d.interlace = p[12];
    const int depth = d.bitDepth;
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) {
        TavPngSay(d, "Invalid Image Depth: %d", depth);
        return TavPngCause(d, ZAM_ERROR_PNG_DEPTH);
    }
    if (d.width > TavPngMaxWidth) {
        TavPngSay(d, "IMAGE WIDTH of %d > MAX WIDTH of %d", d.width, TavPngMaxWidth);
        return TavPngCause(d, ZAM_ERROR_PNG_WIDTH);
    }
    if (d.height > TavPngMaxHeight) {
        TavPngSay(d, "IMAGE HEIGHT of %d > MAX HEIGHT of %d", d.height, TavPngMaxHeight);
        return TavPngCause(d, ZAM_ERROR_PNG_HEIGHT);
    }
    if (d.interlace != 0) {
        TavPngSay(d, "Interlaced Images Not Supported");
        return TavPngCause(d, ZAM_ERROR_PNG_INTERLACED);
    }
    if (d.compression != 0) {
        TavPngSay(d, "Invalid Compression Method");
        return TavPngCause(d, ZAM_ERROR_PNG_COMPRESSION);
    }
    if (d.filter != 0) {
        TavPngSay(d, "Invalid Filter Method ");
        return TavPngCause(d, ZAM_ERROR_PNG_FILTER_METHOD);
    }
    if (d.colourType != 0 && d.colourType != 2 && d.colourType != 3 && d.colourType != 4 && d.colourType != 6) {
        TavPngSay(d, "Invalid Color Type");
        return TavPngCause(d, ZAM_ERROR_PNG_COLOUR_TYPE);
    }
    if (!TavPngDepthAllowed(d.colourType, depth)) {
        TavPngSay(d, "Invalid Image Depth: %d", depth);
        return TavPngCause(d, ZAM_ERROR_PNG_DEPTH);
    }
    if (d.width == 0 || d.height == 0) {
        TavPngSay(d, "Invalid Image Size");
        return TavPngCause(d, ZAM_ERROR_PNG_SIZE);
    }
    return true;
}

bool TavPngReadPalette(TavPngDecoder& d, const std::uint8_t* p, std::uint32_t n) {
    if (d.colourType == 0 || d.colourType == 4) {
        TavPngSay(d, "ERROR: Grayscale image contains a PLTE block");
        return false;
    }
    if (d.paletteRead) {
        TavPngSay(d, "Duplicate PLTE block");
        return false;
    }
    if (n == 0) {
        TavPngSay(d, "PLTE chunk contains no data");
        d.paletteRead = true;
        d.paletteBytes = 0;
        return true;
    }
    if (n % 3 != 0) {
        TavPngSay(d, "PLTE chunk length not divisible by 3");
        return false;
    }
    if (d.colourType == 3 && n > 3u << d.bitDepth) {
        TavPngSay(d, "PLTE chunk length too large for Palette image");
        return false;
    }
    if (n > 768) {
        TavPngSay(d, "PLTE chunk length too large");
        return false;
    }
    std::memcpy(d.palette, p, n);
    d.paletteBytes = static_cast<int>(n);
    d.paletteRead = true;
    return true;
}

bool TavPngReadTransparency(TavPngDecoder& d, const std::uint8_t* p, std::uint32_t n) {
    if (d.colourType == 3 && !d.paletteRead) {
        TavPngSay(d, "PLTE Chunk has not been read before the tRNS chunk");
        return false;
    }
    if (d.transparencyRead) {
        TavPngSay(d, "Duplicate tRNS chunk");
        return false;
    }
    if (n == 0) {
        TavPngSay(d, "tRNS chunk contains no data");
        d.transparencyRead = true;
        d.transparencyBytes = 0;
        return true;
    }
    const std::uint32_t limit = 1u << d.bitDepth;
    switch (d.colourType) {
        case 0:
            if (n != 2) {
                TavPngSay(d, "tRNS chunk length incorrect size for GrayScale ");
                return false;
            }
            if ((p[0] << 8 | p[1]) >= static_cast<int>(limit)) {
                TavPngSay(d, "tRNS value too large for grayscale");
                return false;
            }
            break;
        case 2:
            if (n != 6) {
                TavPngSay(d, "tRNS chunk length incorrect size for RGB image ");
                return false;
            }
            for (int i = 0; i < 3; ++i)
                if (static_cast<std::uint32_t>(p[2 * i] << 8 | p[2 * i + 1]) >= limit) {
                    TavPngSay(d, "tRNS value too large for RGB image");
                    return false;
                }
            break;
        case 3:
            if (n > 256 || static_cast<int>(n) > d.paletteBytes / 3) {
                TavPngSay(d, "tRNS chunk length too large");
                return false;
            }
            break;
        case 4:
        case 6:
            // Not counted as read, and not a refusal.
            TavPngSay(d, "tRNS chunk for Grayscale and RGB Alpha Images Prohibited");
            return true;
        default:
            TavPngSay(d, "Invalid color type when processing tRNS chunk");
            return true;
    }
    std::memcpy(d.transparency, p, n);
    d.transparencyBytes = static_cast<int>(n);
    d.transparencyRead = true;
    return true;
}

bool TavPngReadBackground(TavPngDecoder& d, const std::uint8_t* p, std::uint32_t n) {
    if (d.backgroundRead) {
        TavPngSay(d, "Duplicate bKGD chunk");
        return false;
    }
    const int limit = 1 << d.bitDepth;
    switch (d.colourType) {
        case 0:
        case 4:
            if (n != 2) {
                TavPngSay(d, "bKGD chunk length incorrect size for Grayscale");
                return false;
            }
            d.background[0] = p[0] << 8 | p[1];
            if (d.background[0] >= limit) {
                TavPngSay(d, "bKGD grayscale value too large");
                return false;
            }
            break;
        case 2:
        case 6:
            if (n != 6) {
                TavPngSay(d, "bKGD chunk length incorrect size for RGB");
                return false;
            }
            for (int i = 0; i < 3; ++i) {
                d.background[i] = p[2 * i] << 8 | p[2 * i + 1];
                if (d.background[i] >= limit) {
                    TavPngSay(d, "bKGD RGB color too large");
                    return false;
                }
            }
            break;
        case 3:
            if (n != 1) {
                TavPngSay(d, "bKGD chunk length incorrect size for Palette");
                return false;
            }
            d.background[0] = p[0];
            if (d.background[0] >= limit) {
                TavPngSay(d, "bKGD palette index too large");
                return false;
            }
            break;
        default:
            TavPngSay(d, "bKGD chunk not supported for color type %d", d.colourType);
            return true;
    }
    d.backgroundRead = true;
    return true;
}

void TavPngEmit(TavPngDecoder& d, const void* data, int length, int row = -1) {
    TavPngBlock block{static_cast<const std::uint8_t*>(data), length, row};
    TavPngSend(d, TavPngEventBlock, &block);
}

void TavPngEmitText(TavPngDecoder& d, int length) { TavPngEmit(d, d.text, length); }

void TavPngEmitDescription(TavPngDecoder& d) {
    TavPngEmitText(d, std::snprintf(d.text, sizeof d.text, "%d\n%d %d\n%d\n", d.colourType, d.width, d.height,
                                 d.bitDepth));
    if (d.transparencyRead && d.transparencyBytes > 0) {
        TavPngEmitText(d, std::snprintf(d.text, sizeof d.text, "tran %d\n", d.transparencyBytes));
        TavPngEmit(d, d.transparency, d.transparencyBytes);
        TavPngEmitText(d, std::snprintf(d.text, sizeof d.text, "\n"));
    }
    if (d.backgroundRead) {
        if (d.colourType == 2 || d.colourType == 6)
            TavPngEmitText(d, std::snprintf(d.text, sizeof d.text, "bkgd %d %d %d\n", d.background[0],
                                         d.background[1], d.background[2]));
        else
            TavPngEmitText(d, std::snprintf(d.text, sizeof d.text, "bkgd %d\n", d.background[0]));
    }
    if (d.paletteRead && d.paletteBytes > 0) {
        TavPngEmitText(d, std::snprintf(d.text, sizeof d.text, "plte %d\n", d.paletteBytes));
        TavPngEmit(d, d.palette, d.paletteBytes);
    }
}

// ---- image data input ----

// Marks every piece the host has now served as in place, in offset order,
// and runs the chunk CRC over it.
void TavPngTakeServed(TavPngDecoder& d) {
    for (int i = 0; i < d.queued; ++i) {
        const int h = d.queue[i];
        if (d.piece[h] == TavPngPiece::Sent) {
            d.piece[h] = TavPngPiece::Ready;
            d.crc = TavCrcUpdate(d.crc, d.input + h * TavPngHalfBytes, static_cast<std::size_t>(d.pieceLength[h]));
        }
    }
    if (d.lookAhead == TavPngLookAhead::Sent) d.lookAhead = TavPngLookAhead::Ready;
}

// Prepares the refill of half h with the next bytes of the chunk.
void TavPngPrepare(TavPngDecoder& d, int h) {
    const int n = d.chunkLeft < TavPngHalfBytes ? static_cast<int>(d.chunkLeft) : TavPngHalfBytes;
    d.piece[h] = TavPngPiece::Prepared;
    d.pieceLength[h] = n;
    d.pieceOffset[h] = d.position;
    d.position += n;
    d.chunkLeft -= static_cast<std::uint32_t>(n);
    d.queue[d.queued++] = h;
    if (d.chunkLeft == 0) d.lookAhead = TavPngLookAhead::Wanted;
}

// Sends every prepared refill and a wanted look-ahead, the last with resume.
// false when there was nothing to send (or the host gave up).
bool TavPngSendPending(TavPngDecoder& d, bool& sent) {
    sent = false;
    int last = -1;
    for (int i = 0; i < d.queued; ++i)
        if (d.piece[d.queue[i]] == TavPngPiece::Prepared) last = i;
    const bool lookAhead = d.lookAhead == TavPngLookAhead::Wanted;
    for (int i = 0; i < d.queued; ++i) {
        const int h = d.queue[i];
        if (d.piece[h] != TavPngPiece::Prepared) continue;
        d.piece[h] = TavPngPiece::Sent;
        sent = true;
        if (!TavPngRequestAt(d, d.input + h * TavPngHalfBytes, d.pieceOffset[h], d.pieceLength[h],
                             i == last && !lookAhead))
            return false;
    }
    if (lookAhead) {
        // Bytes past the PNG data are not served; they read as zeros.
        std::memset(d.lookAheadBytes, 0, sizeof d.lookAheadBytes);
        d.lookAhead = TavPngLookAhead::Sent;
        d.lookAheadOffset = d.position;
        sent = true;
        if (!TavPngRequestAt(d, d.lookAheadBytes, d.position, TavPngLookAheadBytes, true)) return false;
    }
    return true;
}

enum class TavPngFeed : std::uint8_t { Fed, Wait, Exhausted, Stopped };

// Gives the inflater its next piece once the one it had is used up.
TavPngFeed TavPngNextPiece(TavPngDecoder& d) {
    if (d.reading) {
        // The front piece is used up: its half takes the chunk's next bytes.
        const int h = d.queue[0];
        d.queue[0] = d.queue[1];
        --d.queued;
        d.piece[h] = TavPngPiece::Empty;
        d.reading = false;
        if (d.chunkLeft > 0) TavPngPrepare(d, h);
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
            if (!TavPngSendPending(d, sent)) return TavPngFeed::Stopped;
            return TavPngFeed::Wait;
        }
        // The chunk's data is used up: the look-ahead tells what follows.
        if (d.lookAhead != TavPngLookAhead::Ready) {
            bool sent = false;
            if (d.lookAhead == TavPngLookAhead::None) d.lookAhead = TavPngLookAhead::Wanted;
            if (!TavPngSendPending(d, sent)) return TavPngFeed::Stopped;
            return TavPngFeed::Wait;
        }
        const std::uint8_t* la = d.lookAheadBytes;
        const std::uint32_t stored = TavBig32(la);
        const std::uint32_t computed = d.crc ^ 0xffffffffu;
        if (std::memcmp(la + 8, "IDAT", 4) != 0) return TavPngFeed::Exhausted;
        if (computed != stored) {
            TavPngSay(d, "Invalid CRC: %lx, %lx", static_cast<unsigned long>(computed), static_cast<unsigned long>(stored));
            TavPngFail(d, ZAM_ERROR_PNG_CRC);
            return TavPngFeed::Stopped;
        }
        const std::uint32_t length = TavBig32(la + 4);
        d.byteCount += static_cast<std::uint64_t>(length) + 12;
        if (d.byteCount > static_cast<std::uint64_t>(d.totalLength)) {
            TavPngFail(d, ZAM_ERROR_PNG_BYTE_COUNT, "PNG file byte count exceeds file size");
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
        d.lookAhead = d.chunkLeft == 0 ? TavPngLookAhead::Wanted : TavPngLookAhead::None;
    }
}

// The message of an inflater fault, and whether it lies in the zlib header.
bool TavPngSayFault(TavPngDecoder& d, int fault) {
    switch (fault) {
        case ZAM_ERROR_ZLIB_METHOD:
            TavPngSay(d, "Invalid Compression Method - Not (8) Deflate");
            return true;
        case ZAM_ERROR_ZLIB_CHECK:
            TavPngSay(d, "Invalid IDAT flags");
            return true;
        case ZAM_ERROR_ZLIB_WINDOW:
            TavPngSay(d, "Invalid Compression Window");
            return true;
        case ZAM_ERROR_BLOCK_TYPE:
            TavPngSay(d, "Invalid Compression Type");
            break;
        case ZAM_ERROR_STORED_LENGTH:
            TavPngSay(d, "Invalid Literal Count");
            break;
        case ZAM_ERROR_CODE_LENGTHS:
            TavPngSay(d, "Invalid Huffman Code Lengths");
            break;
        case ZAM_ERROR_DISTANCE_SYMBOL:
            TavPngSay(d, "Invalid Huffman Distance Value");
            break;
        case ZAM_ERROR_DISTANCE_TOO_FAR:
            TavPngSay(d, "Invalid Huffman Distance Too Far Back");
            break;
        default:
            TavPngSay(d, "Invalid Compressed Data");
            break;
    }
    return false;
}

// The inflater's fault is the image's cause.
void TavPngFailInflate(TavPngDecoder& d, const char* summary) {
    const bool header = TavPngSayFault(d, d.inflater.fault);
    if (header)
        summary = "Error at start of IDAT processing";
    else if (d.inflater.blocks <= 1 && d.inflater.total == 0 && d.rowsDone == 0)
        summary = "Error in start new data set ";
    TavPngFail(d, d.inflater.fault != ZAM_OK ? d.inflater.fault : ZAM_ERROR_PNG_DATA, summary);
}

void TavPngNoteTolerated(TavPngDecoder& d) {
    if (d.inflater.presetDictionary && !d.dictionaryReported) {
        d.dictionaryReported = true;
        TavPngSay(d, "Preset dictionary flag set");
    }
    for (; d.badLiterals < d.inflater.badLiterals; ++d.badLiterals) TavPngSay(d, "Invalid Huffman Literal Value");
}

// Runs the inflater until `want` bytes wait in the window. false: the step
// must return (waiting for input, or the run is over); ended: the stream had
// ended before.
bool TavPngInflate(TavPngDecoder& d, std::uint32_t want, bool& ended) {
    ended = false;
    while (d.inflater.total - d.consumed < want) {
        const TavInflateStop stop = TavInflaterRun(d.inflater, d.consumed + want, ~0u);
        TavPngNoteTolerated(d);
        switch (stop) {
            case TavInflateStop::Reached:
                break;
            case TavInflateStop::Ended:
                ended = true;
                return true;
            case TavInflateStop::NeedInput:
                switch (TavPngNextPiece(d)) {
                    case TavPngFeed::Fed:
                        break;
                    case TavPngFeed::Exhausted:
                        TavPngSay(d, "Image data ends before the image");
                        TavPngFail(d, ZAM_ERROR_DEFLATE_TRUNCATED, "Error in Processing Image Data");
                        return false;
                    default:
                        return false;
                }
                break;
            default:
                TavPngFailInflate(d, "Error in Processing Image Data");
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
int TavPngUnpack(TavPngDecoder& d, const std::uint8_t* row, const std::uint8_t*& out) {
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
void TavPngTake(TavPngDecoder& d, std::uint8_t* dst, std::uint32_t n) {
    const std::uint32_t at = d.consumed & (TavInflateRingBytes - 1);
    const std::uint32_t first = n < TavInflateRingBytes - at ? n : TavInflateRingBytes - at;
    std::memcpy(dst, d.window + at, first);
    std::memcpy(dst + first, d.window, n - first);
    d.consumed += n;
}

// After a row: the pending requests go out, the last with resume; or a pause.
void TavPngHandBack(TavPngDecoder& d) {
    bool sent = false;
    if (!TavPngSendPending(d, sent)) return;
    if (!sent) {
        TavPngResume resume{&TavPngStep, d.token};
        TavPngSend(d, TavPngEventPause, &resume);
    }
}

// One row per call. false: the step returns.
bool TavPngRow(TavPngDecoder& d) {
    const std::uint32_t want = static_cast<std::uint32_t>(d.rowLength) + 1;
    bool ended = false;
    if (!TavPngInflate(d, want, ended)) return false;
    std::uint8_t* row = d.rows[d.currentRow];
    const std::uint8_t* prior = d.rows[d.currentRow ^ 1];
    std::uint8_t type = 0;
    if (ended) {
        // Past the final block every byte reads as 0.
        if (!d.pastEndReported) {
            d.pastEndReported = true;
            TavPngSay(d, d.inflater.blockType == 0 ? "Premature End-Of-File 1" : "Premature End-Of-File 2");
        }
        std::uint8_t bytes[2049] = {};
        const std::uint32_t have = d.inflater.total - d.consumed;
        TavPngTake(d, bytes, have < want ? have : want);
        type = bytes[0];
        std::memcpy(row, bytes + 1, static_cast<std::size_t>(d.rowLength));
    } else {
        TavPngTake(d, &type, 1);
        TavPngTake(d, row, static_cast<std::uint32_t>(d.rowLength));
    }
    if (type > 4) {
        TavPngSay(d, "Invalid Filter Type: %d", type);
        TavPngFail(d, ZAM_ERROR_PNG_FILTER, "Error in Processing Image Data");
        return false;
    }
    TavPngUnfilter(type, row, prior, d.rowLength, d.pixelBytes);
    const std::uint8_t* unpacked = nullptr;
    const int n = TavPngUnpack(d, row, unpacked);
    TavPngEmit(d, unpacked, n, d.rowsDone);
    if (!d.running) return false;
    d.currentRow ^= 1;
    ++d.rowsDone;
    if (d.byteCount > static_cast<std::uint64_t>(d.totalLength)) {
        TavPngFail(d, ZAM_ERROR_PNG_BYTE_COUNT, "PNG file byte count exceeds file size");
        return false;
    }
    TavPngHandBack(d);
    return false;
}

// After the last row the stream must end where the rows do.
bool TavPngFinalChecks(TavPngDecoder& d) {
    while (d.inflater.mode != TavInflateMode::Ended) {
        const TavInflateStop stop = TavInflaterRun(d.inflater, ~0u, d.inflater.total);
        TavPngNoteTolerated(d);
        switch (stop) {
            case TavInflateStop::Ended:
                break;
            case TavInflateStop::NeedInput:
                switch (TavPngNextPiece(d)) {
                    case TavPngFeed::Fed:
                        break;
                    case TavPngFeed::Exhausted:
                        TavPngSay(d, d.inflater.blocks == d.blocksAtLastRow ? "Missing Last End Marker\n"
                                                                          : "Missing End Marker");
                        TavPngFail(d, ZAM_ERROR_PNG_FINAL_CHECKS, "Error in final processing checks");
                        return false;
                    default:
                        return false;
                }
                break;
            case TavInflateStop::Full:
                if (d.inflater.mode == TavInflateMode::Stored)
                    TavPngSay(d, "Extra data");
                else
                    TavPngSay(d, d.inflater.blocks == d.blocksAtLastRow ? "Missing Last End Marker\n"
                                                                      : "Missing End Marker");
                TavPngFail(d, ZAM_ERROR_PNG_FINAL_CHECKS, "Error in final processing checks");
                return false;
            default:
                TavPngFailInflate(d, "Error in final processing checks");
                return false;
        }
    }
    d.state = TavPngState::Drain;
    return true;
}

// Passes over the rest of the image data (the Adler-32 and anything after
// it), so that its CRC is complete, up to the chunk that follows it.
bool TavPngDrain(TavPngDecoder& d) {
    for (;;) {
        switch (TavPngNextPiece(d)) {
            case TavPngFeed::Fed:
                continue;  // taken whole: the next call drops it
            case TavPngFeed::Exhausted:
                return TavPngRequest(d, d.input, 4, TavPngState::ImageCrc), false;
            default:
                return false;
        }
    }
}

void TavPngBeginImageData(TavPngDecoder& d) {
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

// Clears everything of the image before; what is kept from image to image
// (the host, the token, the window, the diagnostics) comes first in the
// record, and the inflater is started anew on the image's data.
void TavPngClearImage(TavPngDecoder& d) {
    static_assert(std::is_standard_layout_v<TavPngDecoder>);
    constexpr std::size_t start = offsetof(TavPngDecoder, state);
    std::memset(reinterpret_cast<unsigned char*>(&d) + start, 0, sizeof d - start);
    TavInflaterStart(d.inflater, TavInflateVariant::Png, d.window, TavInflateRingBytes);
}

bool TavPngStepOnce(TavPngDecoder& d) {
    switch (d.state) {
        case TavPngState::Start: {
            TavPngClearImage(d);
            d.running = true;
            return TavPngRequest(d, d.input, TavPngSignatureRequestBytes, TavPngState::Signature), false;
        }
        case TavPngState::Signature: {
            static constexpr std::uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
            if (std::memcmp(d.input, signature, 8) != 0) {
                TavPngFail(d, ZAM_ERROR_PNG_SIGNATURE, "PNG Signature Invalid:  Not a PNG file");
                return false;
            }
            const std::uint32_t length = TavBig32(d.input + 8);
            if (length != 13) {
                TavPngSay(d, "Invalid IHDR Chunk Length, %ld", static_cast<long>(length));
                TavPngFail(d, ZAM_ERROR_PNG_CHUNK_LENGTH);
                return false;
            }
            d.byteCount = 33;
            if (d.byteCount > static_cast<std::uint64_t>(d.totalLength)) {
                TavPngFail(d, ZAM_ERROR_PNG_BYTE_COUNT, "PNG file byte count exceeds file size");
                return false;
            }
            if (std::memcmp(d.input + 12, "IHDR", 4) != 0) {
                TavPngFail(d, ZAM_ERROR_PNG_CHUNK, "Invalid PNG File: Missing IHDR block");
                return false;
            }
            std::memcpy(d.chunkType, "IHDR", 4);
            d.chunkLength = 13;
            d.chunkKind = TavPngChunkKind::Header;
            return TavPngRequest(d, d.input, 17, TavPngState::CrcCheck), false;
        }
        case TavPngState::CrcCheck: {
            std::uint32_t crc = TavCrcUpdate(0xffffffffu, d.chunkType, 4);
            crc = TavCrcUpdate(crc, d.input, d.chunkLength) ^ 0xffffffffu;
            const std::uint32_t stored = TavBig32(d.input + d.chunkLength);
            if (crc != stored) {
                TavPngSay(d, "Invalid CRC: %lx, %lx", static_cast<unsigned long>(crc), static_cast<unsigned long>(stored));
                TavPngFail(d, ZAM_ERROR_PNG_CRC);
                return false;
            }
            const std::uint8_t* p = d.input;
            const std::uint32_t n = d.chunkLength;
            d.state = TavPngState::NextChunk;
            switch (d.chunkKind) {
                case TavPngChunkKind::Header: {
                    if (!TavPngReadHeader(d, p)) {
                        TavPngFail(d, ZAM_ERROR_PNG_DATA, "Error in Processing Header Chunk");
                        return false;
                    }
                    TavPngHeader header{d.width, d.height, d.bitDepth, d.colourType, d.compression, d.filter,
                                        d.interlace};
                    TavPngSend(d, TavPngEventHeader, &header);
                    break;
                }
                case TavPngChunkKind::Palette:
                    if (!TavPngReadPalette(d, p, n)) return TavPngFail(d, ZAM_ERROR_PNG_PALETTE, "Error in Processing Palette Chunk"), false;
                    break;
                case TavPngChunkKind::Transparency:
                    if (!TavPngReadTransparency(d, p, n))
                        return TavPngFail(d, ZAM_ERROR_PNG_TRANSPARENCY, "Error in Processing Transparency Chunk"), false;
                    break;
                case TavPngChunkKind::Background:
                    if (!TavPngReadBackground(d, p, n))
                        return TavPngFail(d, ZAM_ERROR_PNG_BACKGROUND, "Error in Processing Background Chunk"), false;
                    break;
                case TavPngChunkKind::Text: {
                    TavPngBlock block{p, static_cast<int>(n), -1};
                    TavPngSend(d, TavPngEventText, &block);
                    break;
                }
                case TavPngChunkKind::End:
                    if (!d.imageDataStarted) {
                        TavPngSay(d, "IEND before any image data");
                        TavPngFail(d, ZAM_ERROR_PNG_CHUNK);
                        return false;
                    }
                    TavPngSend(d, TavPngEventDone, nullptr);
                    TavPngSay(d, "PNG decoding done");
                    TavPngStop(d);
                    return false;
                case TavPngChunkKind::Other:
                    break;
            }
            return d.running;
        }
        case TavPngState::NextChunk:
            return TavPngRequest(d, d.input, 8, TavPngState::Chunk), false;
        case TavPngState::Chunk: {
            d.chunkLength = TavBig32(d.input);
            std::memcpy(d.chunkType, d.input + 4, 4);
            d.byteCount += static_cast<std::uint64_t>(d.chunkLength) + 12;
            if (d.byteCount > static_cast<std::uint64_t>(d.totalLength)) {
                TavPngFail(d, ZAM_ERROR_PNG_BYTE_COUNT, "PNG file byte count exceeds file size");
                return false;
            }
            const bool idat = std::memcmp(d.chunkType, "IDAT", 4) == 0;
            if (d.chunkLength > TavPngInputBytes - 4 && !idat) {
                TavPngSay(d, "Chunk length too large, %ld", static_cast<long>(d.chunkLength));
                TavPngFail(d, ZAM_ERROR_PNG_CHUNK_LENGTH);
                return false;
            }
            const auto is = [&](const char* name) { return std::memcmp(d.chunkType, name, 4) == 0; };
            if (is("IHDR")) {
                TavPngFail(d, ZAM_ERROR_PNG_CHUNK, "Invalid PNG File:  Multiple IHDR Chunks");
                return false;
            }
            if (idat) {
                if (d.imageDataStarted) {
                    TavPngSay(d, "Image Contains Multiple Data Segments");
                    TavPngFail(d, ZAM_ERROR_PNG_CHUNK, "Error at start of IDAT processing");
                    return false;
                }
                if (d.colourType == 3 && !d.paletteRead) {
                    TavPngSay(d, "PLTE block must occur before IDAT");
                    TavPngFail(d, ZAM_ERROR_PNG_CHUNK, "Error at start of IDAT processing");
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
                return TavPngRequest(d, d.input, first, TavPngState::ImageDataFirst), false;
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
                TavPngSay(d, listed ? "Chunk type not supported" : "Private chunk type not processed");
            }
            return TavPngRequest(d, d.input, static_cast<int>(d.chunkLength) + 4, TavPngState::CrcCheck), false;
        }
        case TavPngState::ImageDataFirst:
            TavPngBeginImageData(d);
            if (d.chunkLeft == 0) {
                // The whole chunk came at once: the look-ahead comes before the first row.
                d.lookAhead = TavPngLookAhead::Wanted;
                d.state = TavPngState::ImageDataReady;
                bool sent = false;
                TavPngSendPending(d, sent);
                return false;
            }
            d.state = TavPngState::ImageDataReady;
            return true;
        case TavPngState::ImageDataReady: {
            TavInflaterStart(d.inflater, TavInflateVariant::Png, d.window, TavInflateRingBytes);
            TavPngNextPiece(d);
            const int channels = TavPngChannels(d.colourType);
            const int bits = d.bitDepth * channels;
            d.rowLength = (d.width * bits + 7) / 8;
            d.pixelBytes = bits < 8 ? 1 : bits / 8;
            std::memset(d.rows, 0, sizeof d.rows);
            d.currentRow = 0;
            TavPngEmitDescription(d);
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
            return TavPngRow(d);
        case TavPngState::FinalChecks:
            return TavPngFinalChecks(d);
        case TavPngState::Drain:
            return TavPngDrain(d);
        case TavPngState::ImageCrc: {
            const std::uint32_t computed = d.crc ^ 0xffffffffu, stored = TavBig32(d.input);
            if (computed != stored) {
                TavPngSay(d, "Invalid CRC: %lx, %lx", static_cast<unsigned long>(computed),
                          static_cast<unsigned long>(stored));
                TavPngFail(d, ZAM_ERROR_PNG_CRC);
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

void TavPngSetDiagnostics(TavPngDecoder& d, zam_diagnostic_fn callback, void* context) {
    d.diagnostic = callback;
    d.diagnosticContext = context;
}

int TavPngSetWindow(TavPngDecoder& d, std::uint8_t* buffer, int size) {
    if (buffer == nullptr || size < TavPngWindowBytes) {
        TavPngSay(d, "Buffer allocated for LZ window is too small");
        d.window = nullptr;
        return 1;
    }
    d.window = buffer;
    return 0;
}

void TavPngStart(TavPngDecoder& d, void* userArgument, TavPngHostCallback host) {
    if (d.running && d.host != nullptr) TavPngSend(d, TavPngEventCancelled, nullptr);
    d.token += 4;
    d.running = true;
    d.fault = ZAM_OK;
    d.host = host;
    d.userArgument = userArgument;
    d.state = TavPngState::Start;
    std::int32_t total = 0;
    TavPngSend(d, TavPngEventTotalLength, &total);
    d.totalLength = total < 0 ? 0 : total;
    TavPngSay(d, "Starting decoding");
    TavPngStep(d, d.token);
}

void TavPngStep(TavPngDecoder& d, int token) {
    if (token != d.token || !d.running) return;
    if (d.window == nullptr) {
        TavPngCause(d, ZAM_ERROR_WORK_BUFFER_SMALL);
        TavPngSend(d, TavPngEventCancelled, nullptr);
        TavPngSay(d, "PNG decoder was aborted");
        TavPngStop(d);
        return;
    }
    TavPngTakeServed(d);
    while (d.running && TavPngStepOnce(d)) {
    }
}

// The PNG-style decoder's image data: the IDAT pieces in the two halves of
// the input buffer and the look-ahead, the inflater on them, and the rows,
// unfiltered, unpacked and handed out one per step; then the checks after
// the last row.
#include <cstring>

#include "tav/tav_png_internal.h"
#include "tav/tav_png_unpack.h"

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

namespace {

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

}  // namespace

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

namespace {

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

inline std::uint8_t TavPaeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Sub, Average and Paeth one byte apart (palette and small greys): the byte
// to the left is carried in a register, not read back from the row it was
// just stored to.
void TavPngUnfilterNear(int type, std::uint8_t* row, const std::uint8_t* prior, int n) {
    std::uint8_t a = 0, c = 0;
    switch (type) {
        case 1:
            for (int i = 0; i < n; ++i) row[i] = a = static_cast<std::uint8_t>(row[i] + a);
            break;
        case 3:
            for (int i = 0; i < n; ++i) row[i] = a = static_cast<std::uint8_t>(row[i] + ((a + prior[i]) >> 1));
            break;
        default:
            for (int i = 0; i < n; ++i) {
                const std::uint8_t b = prior[i];
                row[i] = a = static_cast<std::uint8_t>(row[i] + TavPaeth(a, b, c));
                c = b;
            }
            break;
    }
}

void TavPngUnfilter(int type, std::uint8_t* row, const std::uint8_t* prior, int n, int bpp) {
    if (bpp == 1 && type != 0 && type != 2) return TavPngUnfilterNear(type, row, prior, n);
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
        default:
            TavPngUnpackBits(row, samples, d.bitDepth, o);
            break;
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

}  // namespace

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
                return TavPngRequestNext(d, d.input, 4, TavPngState::ImageCrc), false;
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

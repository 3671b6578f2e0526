// The PNG-style decoder's chunks and its one state switch: the signature,
// IHDR and the descriptive chunks checked and read, the image data handed
// to tav_png_rows.cpp, IEND; and the operations of tav_png.h.
#include "tav/tav_png.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "tav/tav_png_internal.h"

namespace {

// Tests the combination, not the values singly: TavPngReadHeader has already limited both numbers
// to known ones, so what fails here is a mismatch such as depth 4 with colour type 2, or depth 16
// with the palette type 3.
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

// Expects the 13 bytes of IHDR data at p, with the CRC already checked. The fields are stored
// before they are judged, so a refused header still leaves its values in d. On success width and
// height lie in 1..256 and depth fits the colour type; the later shifts by bitDepth and the row
// size computation depend on that. Each refusal records its own cause before the caller reports
// the general header error.
bool TavPngReadHeader(TavPngDecoder& d, const std::uint8_t* p) {
    // Clamped before the cast so that a huge value stays positive: 0x80000000 becomes 0x7fffffff
    // and is refused as too wide, whereas a negative int would pass the upper limit check below.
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
    // The first depth check let through every depth some colour type can have; this one needs a
    // valid colour type as well, so it comes after that check.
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

// Returns false to have the image refused. For colour types 2 and 6 a palette is optional and
// merely passed on to the host; for type 3 the image data cannot start without one.
bool TavPngReadPalette(TavPngDecoder& d, const std::uint8_t* p, std::uint32_t n) {
    if (d.colourType == 0 || d.colourType == 4) {
        TavPngSay(d, "ERROR: Grayscale image contains a PLTE block");
        return false;
    }
    if (d.paletteRead) {
        TavPngSay(d, "Duplicate PLTE block");
        return false;
    }
    // An empty palette counts as read: it satisfies the check made before IDAT, makes a later PLTE
    // a duplicate, and produces no "plte" block because paletteBytes is 0.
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
    // The shift binds tighter than the comparison, so the limit is three bytes for each index the
    // depth can express: at depth 2 that is 3 << 2 = 12 bytes, or four colours.
    if (d.colourType == 3 && n > 3u << d.bitDepth) {
        TavPngSay(d, "PLTE chunk length too large for Palette image");
        return false;
    }
    // Colour types 2 and 6 are not bound by the limit above; 256 entries of three bytes is their
    // maximum, which also keeps the copy inside the 1024-byte palette buffer.
    if (n > 768) {
        TavPngSay(d, "PLTE chunk length too large");
        return false;
    }
    std::memcpy(d.palette, p, n);
    d.paletteBytes = static_cast<int>(n);
    d.paletteRead = true;
    return true;
}

// Depends on IHDR for the colour type and depth and, for palette images, on PLTE for the number of
// entries. The bytes are kept as they came, in big-endian order for types 0 and 2, and
// TavPngEmitDescription hands them out unchanged.
bool TavPngReadTransparency(TavPngDecoder& d, const std::uint8_t* p, std::uint32_t n) {
    if (d.colourType == 3 && !d.paletteRead) {
        TavPngSay(d, "PLTE Chunk has not been read before the tRNS chunk");
        return false;
    }
    if (d.transparencyRead) {
        TavPngSay(d, "Duplicate tRNS chunk");
        return false;
    }
    // Tested before the per-type lengths, so an empty chunk is accepted for every colour type,
    // alpha types included. It is marked as read, which makes a second one a duplicate, but no
    // "tran" block follows.
    if (n == 0) {
        TavPngSay(d, "tRNS chunk contains no data");
        d.transparencyRead = true;
        d.transparencyBytes = 0;
        return true;
    }
    // One past the largest sample value. At depth 8 it is 256, so the bytes 1, 0 (value 256) are
    // refused and 0, 255 pass; at depth 16 it is 65536, which no two-byte value reaches.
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
            // One alpha byte per palette entry, and fewer are allowed: a 12-byte palette takes up
            // to 4. After an empty PLTE any non-empty tRNS is refused. The 256 limit matches the
            // size of the transparency buffer.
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

// Unlike PLTE and tRNS, an empty chunk is refused, since every colour type here demands an exact
// length: 2 bytes for grey, 6 for RGB, 1 for a palette index.
bool TavPngReadBackground(TavPngDecoder& d, const std::uint8_t* p, std::uint32_t n) {
    if (d.backgroundRead) {
        TavPngSay(d, "Duplicate bKGD chunk");
        return false;
    }
    // The bound for one sample or index, as for tRNS: a palette image of depth 4 accepts indices 0
    // to 15.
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
    // Set after all range checks have passed, because the background values are written before
    // they are tested and TavPngEmitDescription goes by this flag.
    d.backgroundRead = true;
    return true;
}

void TavPngEmitText(TavPngDecoder& d, int length) { TavPngEmit(d, d.text, length); }

// Sends the text blocks that precede the rows: the basic numbers, then transparency, background
// and palette where present. All texts are formatted into the one d.text buffer, so a host must
// use or copy a block before it returns. An 8-bit RGB image of 20 by 10 opens with "2\n20
// 10\n8\n".
void TavPngEmitDescription(TavPngDecoder& d) {
    TavPngEmitText(d, std::snprintf(d.text, sizeof d.text, "%d\n%d %d\n%d\n", d.colourType, d.width, d.height,
                                 d.bitDepth));
    if (d.transparencyRead && d.transparencyBytes > 0) {
        TavPngEmitText(d, std::snprintf(d.text, sizeof d.text, "tran %d\n", d.transparencyBytes));
        // Raw bytes, not text: the host learns their count from the "tran" line before them, and
        // the newline sent afterwards closes them off.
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
    // The palette bytes have to go out here, before any row is decoded, because the same buffer
    // later holds the unpacked rows.
    if (d.paletteRead && d.paletteBytes > 0) {
        TavPngEmitText(d, std::snprintf(d.text, sizeof d.text, "plte %d\n", d.paletteBytes));
        TavPngEmit(d, d.palette, d.paletteBytes);
    }
}

// Clears everything of the image before; what is kept from image to image
// (the host, the token, the window, the diagnostics) comes first in the
// record, and the inflater is started anew on the image's data.
void TavPngClearImage(TavPngDecoder& d) {
    // Taking offsetof and clearing the tail of the record as raw bytes depends on this layout; a
    // member that breaks it should stop the build. A new member belongs before or after state
    // according to whether it must survive from image to image.
    static_assert(std::is_standard_layout_v<TavPngDecoder>);
    constexpr std::size_t start = offsetof(TavPngDecoder, state);
    std::memset(reinterpret_cast<unsigned char*>(&d) + start, 0, sizeof d - start);
    TavInflaterStart(d.inflater, TavInflateVariant::Png, d.window, TavInflateRingBytes);
}

// Carries out one state. True means the next state can run at once within the same TavPngStep
// call; false means leaving the loop, either because the host has to act first or because the run
// has ended. The "call, false" returns discard the call's own result and do exactly that.
bool TavPngStepOnce(TavPngDecoder& d) {
    switch (d.state) {
        case TavPngState::Start: {
            TavPngClearImage(d);
            // The clearing has just zeroed this flag along with the rest of the image's state, and
            // TavPngStep ignores any call while it is false.
            d.running = true;
            return TavPngRequestNext(d, d.input, TavPngSignatureRequestBytes, TavPngState::Signature), false;
        }
        case TavPngState::Signature: {
            static constexpr std::uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
            if (std::memcmp(d.input, signature, 8) != 0) {
                TavPngFail(d, ZAM_ERROR_PNG_SIGNATURE, "PNG Signature Invalid:  Not a PNG file");
                return false;
            }
            // The 16 bytes asked for hold the signature in 0..7, the first chunk's length in 8..11
            // and its type in 12..15.
            const std::uint32_t length = TavBig32(d.input + 8);
            if (length != 13) {
                TavPngSay(d, "Invalid IHDR Chunk Length, %ld", static_cast<long>(length));
                TavPngFail(d, ZAM_ERROR_PNG_CHUNK_LENGTH);
                return false;
            }
            // Signature 8, length 4, type 4, IHDR data 13 and CRC 4 make 33. From here byteCount
            // is the end of the current chunk, counted from the start of the PNG data.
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
            // The 13 data bytes and the CRC. They overwrite the signature in the input buffer,
            // which is why type and length were stored in d first.
            return TavPngRequestNext(d, d.input, 17, TavPngState::CrcCheck), false;
        }
        // Expects the chunk's data at the start of input with the stored CRC right behind it.
        // Nothing of a chunk is interpreted or sent to the host until its CRC matches. IDAT does
        // not come through here; its CRC is compared in ImageCrc.
        case TavPngState::CrcCheck: {
            // The CRC covers the type and the data but not the length field. It starts from all
            // ones and is inverted at the end.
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
            // Set ahead of the handling, so that a handler that succeeds has no state to choose.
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
                    // The block points into the input buffer, which the next request overwrites;
                    // the host has to copy what it wants to keep during the event.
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
            // Read again rather than assumed, because the events sent above run host code.
            return d.running;
        }
        case TavPngState::NextChunk:
            return TavPngRequestNext(d, d.input, 8, TavPngState::Chunk), false;
        case TavPngState::Chunk: {
            d.chunkLength = TavBig32(d.input);
            std::memcpy(d.chunkType, d.input + 4, 4);
            // Length, type and CRC add 12 bytes to the data: after the 33 bytes of signature and
            // IHDR, a 12-byte PLTE ends at 57. The sum is made in 64 bits, since a length near
            // 2^32 would wrap in 32 and slip under the total.
            d.byteCount += static_cast<std::uint64_t>(d.chunkLength) + 12;
            if (d.byteCount > static_cast<std::uint64_t>(d.totalLength)) {
                TavPngFail(d, ZAM_ERROR_PNG_BYTE_COUNT, "PNG file byte count exceeds file size");
                return false;
            }
            const bool idat = std::memcmp(d.chunkType, "IDAT", 4) == 0;
            // Other chunks must fit the input buffer whole with their CRC, which allows 2044 data
            // bytes. IDAT is exempt because it is read in pieces.
            if (d.chunkLength > TavPngInputBytes - 4 && !idat) {
                TavPngSay(d, "Chunk length too large, %ld", static_cast<long>(d.chunkLength));
                TavPngFail(d, ZAM_ERROR_PNG_CHUNK_LENGTH);
                return false;
            }
            const auto is = [&](const char* name) { return std::memcmp(d.chunkType, name, 4) == 0; };
            // The first IHDR is consumed by the Signature state, so one that arrives here is a
            // repetition.
            if (is("IHDR")) {
                TavPngFail(d, ZAM_ERROR_PNG_CHUNK, "Invalid PNG File:  Multiple IHDR Chunks");
                return false;
            }
            if (idat) {
                // The image data must lie in a single IDAT chunk; a second one ends the decoding.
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
                // The first request fills up to both halves of the input buffer. For 3000 bytes it
                // asks for 2048, split 1024 and 1024, and leaves 952 in chunkLeft; for 1500 it
                // asks for all, split 1024 and 476, and leaves none.
                const int first = d.chunkLength < TavPngInputBytes ? static_cast<int>(d.chunkLength) : TavPngInputBytes;
                d.chunkLeft = d.chunkLength - static_cast<std::uint32_t>(first);
                d.pieceLength[0] = first < TavPngHalfBytes ? first : TavPngHalfBytes;
                d.pieceLength[1] = first - d.pieceLength[0];
                if (first == 0) {
                    d.state = TavPngState::ImageDataFirst;  // nothing to ask for
                    return true;
                }
                return TavPngRequestNext(d, d.input, first, TavPngState::ImageDataFirst), false;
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
                // The list merely chooses between two diagnostic lines. Listed or not, the chunk
                // is read, its CRC is checked and its data is then ignored.
                static constexpr const char* known[] = {"cHRM", "gAMA", "iCCP", "sBIT", "sRGB", "hIST",
                                                        "pHYs", "sPLT", "tIME", "iTXt", "zTXt"};
                bool listed = false;
                for (const char* name : known) listed = listed || is(name);
                TavPngSay(d, listed ? "Chunk type not supported" : "Private chunk type not processed");
            }
            // At most 2044 + 4 = 2048 bytes, exactly the input buffer.
            return TavPngRequestNext(d, d.input, static_cast<int>(d.chunkLength) + 4, TavPngState::CrcCheck), false;
        }
        case TavPngState::ImageDataFirst:
            TavPngBeginImageData(d);
            if (d.chunkLeft == 0) {
                // The whole chunk came at once: the look-ahead comes before the first row.
                d.lookAhead = TavPngLookAhead::Wanted;
                // Stored before the send, because this call then returns and the next step has to
                // go on from here.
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
            // Rounded up to whole bytes: 10 pixels of 4 bits give (40 + 7) / 8 = 5. The largest
            // case, 256 pixels of four 16-bit samples, gives 2048, the size of one row buffer.
            d.rowLength = (d.width * bits + 7) / 8;
            // PNG filters work on bytes and look back one whole pixel, but never less than one
            // byte: 6 for 16-bit RGB, 1 for 2-bit grey.
            d.pixelBytes = bits < 8 ? 1 : bits / 8;
            // The filters of the first row refer to a row above it, which PNG defines as zeros.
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
                // Taken at the moment the last row is complete, before TavPngFinalChecks runs.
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
            // d.crc still lacks the closing inversion. Here the stored CRC stands at the very
            // start of input, with no chunk data before it.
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

// The record lives on the stack and refers to the caller's bytes, so it is valid for the host only
// during the event.
void TavPngEmit(TavPngDecoder& d, const void* data, int length, int row) {
    TavPngBlock block{static_cast<const std::uint8_t*>(data), length, row};
    TavPngSend(d, TavPngEventBlock, &block);
}

int TavPngChannels(int colourType) {
    switch (colourType) {
        case 2:
            return 3;
        case 4:
            return 2;
        case 6:
            return 4;
        // Types 0 and 3 have one sample per pixel, grey or palette index.
        default:
            return 1;
    }
}

void TavPngReset(TavPngDecoder& d) {
    // Stops short of the inflater, which has its own start function; the members behind it that
    // matter to a fresh decoder are set by hand below.
    std::memset(static_cast<void*>(&d), 0, offsetof(TavPngDecoder, inflater));
    TavInflaterStart(d.inflater, TavInflateVariant::Png, nullptr, TavInflateRingBytes);
    d.state = TavPngState::Start;
    d.running = false;
    d.fault = ZAM_OK;
}

void TavPngSetDiagnostics(TavPngDecoder& d, zam_diagnostic_fn callback, void* context) {
    d.diagnostic = callback;
    d.diagnosticContext = context;
}

// Keeps the pointer without copying, so the buffer must outlive its use by the decoder. A rejected
// buffer also drops a window accepted earlier.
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
    // Sent first, while d.host and d.userArgument still belong to the old run.
    if (d.running && d.host != nullptr) TavPngSend(d, TavPngEventCancelled, nullptr);
    // Makes resume calls left over from the old run stale: one that still carries the earlier
    // token is turned away at the top of TavPngStep.
    d.token += 4;
    d.running = true;
    d.fault = ZAM_OK;
    d.host = host;
    d.userArgument = userArgument;
    d.state = TavPngState::Start;
    // A host that stores nothing leaves 0, and a negative answer is raised to 0 below. Cast to 64
    // bits, a negative total would become enormous and defeat the byte count checks.
    std::int32_t total = 0;
    TavPngSend(d, TavPngEventTotalLength, &total);
    d.totalLength = total < 0 ? 0 : total;
    TavPngSay(d, "Starting decoding");
    TavPngStep(d, d.token);
}

// Runs states until one has to wait or the run ends. TavPngStart calls it for the first request,
// and a resume with the current token continues from d.state.
void TavPngStep(TavPngDecoder& d, int token) {
    if (token != d.token || !d.running) return;
    // Checked on every step rather than in TavPngStart, so losing the window through
    // TavPngSetWindow in the middle of a run ends that run too.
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

// The inflater: RFC 1950/1951 data decoded on pieces of input as they arrive,
// shared by the PNG-style decoder and by deflate-coded objects (coding 1),
// whose dynamic blocks carry no code definition of their own and use the
// shared codes of the latest tables chunk instead.
//
// Decoding is table driven over a 64-bit bit buffer. While the input piece and
// the output both have room, a fast loop decodes whole symbols without checks
// per bit; near the end of a piece a careful path decodes one symbol at a time
// and stops, keeping every bit it has taken, when a symbol is not complete.
// Input bytes are taken into the bit buffer and never looked at again, so a
// caller may reuse its piece buffer as soon as the piece is used up.
//
// Nothing is allocated: an inflater and its code tables are records its
// caller keeps (in the decoder object), the shared codes apart from the rest.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tav/tav_adler32.h"
#include "tav/tav_code_tables.h"

// ---- the engine ----

enum class TavInflateStop : std::uint8_t {
    Ended,      // the stream is complete (PNG data: after the final block)
    NeedInput,  // the piece is used up
    Reached,    // the output target was reached
    Full,       // the next byte would pass the hard end
    Failed,     // see fault
};

// Size of the PNG-style decoder's ring window.
constexpr std::uint32_t TavInflateRingBytes = 32768;

enum class TavInflateMode : std::uint8_t {
    ZlibHeader,
    BlockHeader,
    StoredHeader,
    Stored,
    DynamicCounts,
    DynamicCodeLengthCode,
    DynamicLengths,
    Codes,
    Trailer,
    Ended,
    Failed,
};

struct TavInflater {
    std::uint64_t bitBuffer;  // bits not yet used, least significant first
    int bitCount;
    const std::uint8_t* in;
    const std::uint8_t* inEnd;
    std::uint8_t* out;         // the output, or the ring window
    std::uint32_t outSize;     // the room, or the ring's size
    std::uint32_t total;       // bytes produced
    std::uint32_t dirtyEnd;    // the fast loop's word copies may write ahead of total, up to here
    bool ring;                 // PNG data: output into a 32 KiB ring, no trailer checked
    bool ownCodes;             // dynamic blocks define their codes (RFC 1951)
    bool tolerant;             // PNG data: symbols 286, 287 give a zero byte
    bool started;
    bool presetDictionary;     // the zlib header's FDICT bit was set
    TavInflateMode mode;
    int fault;  // why decoding stopped for good (enum zam_error), ZAM_OK until then
    bool finalBlock;
    std::uint8_t blockType;  // of the current block
    std::uint32_t blocks;    // block headers read
    std::uint32_t storedLeft;
    std::uint32_t badLiterals;  // symbols 286, 287 met in PNG data
    const std::uint32_t* litTable;
    const std::uint32_t* distTable;
    unsigned litBits;   // index bits of their main tables
    unsigned distBits;
    // The code definition being read.
    int hlit, hdist, hclen, index;
    std::uint8_t lengths[288 + 32];
    // Coding 1: the shared codes its dynamic blocks use (null: none loaded).
    const TavCodeTables* sharedCodes;
    // The code-length code, and the codes of a dynamic block of its own.
    std::uint32_t codeLengthTable[TavCodeLengthTableEntries];
    TavCodeTables blockCodes;
};

enum class TavInflateVariant : std::uint8_t {
    Png,      // PNG image data: into a ring of TavInflateRingBytes at out, tolerant, Adler-32 not checked
    Zlib,     // a plain zlib stream into out, at most outSize bytes, strict
    Coding1,  // as Zlib, but dynamic blocks use the shared codes
};
// Zlib and Coding1 output: bytes between the decoded end and outSize are
// zero once the stream has ended (the fast loop writes ahead in words, and
// clears what it wrote past the end).

// Starts a stream (Coding1: without shared codes until the caller gives some).
void TavInflaterStart(TavInflater& s, TavInflateVariant variant, std::uint8_t* out, std::uint32_t outSize);

// Hands over the next piece of input.
inline void TavInflaterFeed(TavInflater& s, const std::uint8_t* in, int length) {
    s.in = in;
    s.inEnd = in + (length > 0 ? length : 0);
}

// Decodes until the stream ends, the piece is used up, total reaches target
// (checked between symbols, so a back-reference may pass it), or the next
// byte would pass hardEnd.
TavInflateStop TavInflaterRun(TavInflater& s, std::uint32_t target, std::uint32_t hardEnd);

// Bytes of the last piece not yet decoded (also those in the bit buffer).
inline int TavInflaterUnread(const TavInflater& s) {
    return static_cast<int>(s.inEnd - s.in) + s.bitCount / 8;
}

// ---- deflate-coded objects and tables chunks, as the stream machine drives them ----

// Results of TavInflateImage and TavLoadSharedCodes; a failure's cause is the
// inflater's fault.
enum : int {
    TavInflateComplete = 0,   // image: complete, Adler-32 checked; tables: loaded
    TavInflateMoreInput = 1,  // image: the piece is used up, send the next one
    TavInflateFailed = -1,
};

struct TavInflateJob {
    const std::uint8_t* input;  // the piece just delivered
    int inputLength;            // its length (the last request's)
    std::uint8_t* output;       // the object's pixels
    int outputRoom;             // its decoded size: more output is invalid data
    int continuing;             // 0 on the first call of an image, 1 afterwards
};

// The deflate state of one stream: the codes of its latest tables chunk,
// held apart from everything else, and the inflater of its coding-1 images
// (which also reads the tables chunks, between images).
struct TavDeflateState {
    TavCodeTables sharedCodes;
    bool sharedCodesValid;
    TavInflater inflater;
};

// Forgets the shared codes: a run starts without any (a dynamic block before
// the run's first tables chunk is invalid data).
void TavClearSharedCodes(TavDeflateState& d);

// Builds the shared codes from a tables chunk payload: a dynamic block's code
// definition (HLIT, HDIST, HCLEN, code-length code, the code lengths) without
// BFINAL and BTYPE. Bits after the definition are ignored. On failure the
// shared codes are gone (a payload that ends inside the definition:
// ZAM_ERROR_DEFLATE_TRUNCATED).
int TavLoadSharedCodes(TavDeflateState& d, const std::uint8_t* payload, int length);

// Decodes the next piece of a coding-1 image into job->output.
int TavInflateImage(TavDeflateState& d, TavInflateJob* job);

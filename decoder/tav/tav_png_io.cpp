// The PNG-style decoder's talk with its host: the CRC that PNG chunks
// carry, the diagnostic lines, requests, stops and refusals.
#include <cstdarg>
#include <cstdio>

#include "tav/tav_png_internal.h"

namespace {

// Two jobs meet here: summing the CRC over chunk bytes, and passing events to the host through its
// one callback. A data request the host answers with 0 ends the run. A refusal records its cause,
// tells the host and then ends the run, which drops the callback so that later sends yield 0.
struct TavCrcTables {
    std::uint32_t t[8][256];
};

// Table t[k][b] is the effect of byte b followed by k zero bytes, which lets eight lookups be
// combined by XOR.
constexpr TavCrcTables TavMakeCrcTables() {
    TavCrcTables c{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t v = n;
        // The bits are reflected, so the low bit leaves first: 128 shifts down to 1 in seven
        // steps, and the eighth makes it 0xedb88320.
        for (int k = 0; k < 8; ++k) v = (v & 1) ? 0xedb88320u ^ (v >> 1) : v >> 1;
        c.t[0][n] = v;
    }
    for (int k = 1; k < 8; ++k)
        for (int n = 0; n < 256; ++n) c.t[k][n] = (c.t[k - 1][n] >> 8) ^ c.t[0][c.t[k - 1][n] & 0xff];
    return c;
}

constinit const TavCrcTables tavCrc = TavMakeCrcTables();

}  // namespace

// Eight bytes at a time.
std::uint32_t TavCrcUpdate(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
    while (n >= 8) {
        // The running CRC overlaps only the first four bytes; the other four are looked up as they
        // are.
        std::uint32_t lo = crc ^ (p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24);
        crc = tavCrc.t[7][lo & 0xff] ^ tavCrc.t[6][(lo >> 8) & 0xff] ^ tavCrc.t[5][(lo >> 16) & 0xff] ^
              tavCrc.t[4][lo >> 24] ^ tavCrc.t[3][p[4]] ^ tavCrc.t[2][p[5]] ^ tavCrc.t[1][p[6]] ^
              tavCrc.t[0][p[7]];
        p += 8;
        n -= 8;
    }
    while (n-- > 0) crc = tavCrc.t[0][(crc ^ *p++) & 0xff] ^ (crc >> 8);
    // Not complemented here, so a chunk can be summed over several calls.
    return crc;
}

std::uint32_t TavBig32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

[[gnu::format(printf, 2, 3)]] void TavPngSay(TavPngDecoder& d, const char* format, ...) {
    if (d.diagnostic == nullptr) return;
    char line[160];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 159 characters and the terminator.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    d.diagnostic(d.diagnosticContext, line);
}

int TavPngSend(TavPngDecoder& d, int event, void* record) {
    return d.host != nullptr ? d.host(event, d.userArgument, record) : 0;
}

void TavPngStop(TavPngDecoder& d) {
    d.state = TavPngState::Start;
    d.running = false;
    d.host = nullptr;
}

bool TavPngCause(TavPngDecoder& d, int cause) {
    if (d.fault == ZAM_OK) {
        d.fault = cause;
        // The position already counts bytes that were requested ahead, so this can lie past the
        // faulty byte.
        d.faultOffset = d.position;
    }
    return false;
}

void TavPngFail(TavPngDecoder& d, int cause, const char* summary) {
    TavPngCause(d, cause);
    if (summary != nullptr) TavPngSay(d, "%s", summary);
    // Must come before the stop, which clears the host pointer.
    TavPngSend(d, TavPngEventFailed, nullptr);
    TavPngStop(d);
}

bool TavPngRequestAt(TavPngDecoder& d, std::uint8_t* dest, int offset, int length, bool resume) {
    // The record lives on this stack frame, so its address holds only during the callback. A null
    // resume marks a request that others follow.
    TavPngRequest request{dest, offset, length, resume ? &TavPngStep : nullptr, d.token};
    if (TavPngSend(d, TavPngEventNeedData, &request) == 0) {
        TavPngStop(d);
        return false;
    }
    return true;
}

bool TavPngRequestNext(TavPngDecoder& d, std::uint8_t* dest, int length, TavPngState next) {
    const int offset = d.position;
    d.position += length;
    // Set before the request: a failed one puts the state back to Start, which a later assignment
    // would overwrite.
    d.state = next;
    return TavPngRequestAt(d, dest, offset, length, true);
}

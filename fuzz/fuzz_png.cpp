// The PNG-style decoder on any bytes, with a host that serves its requests
// from a copy of exactly the input (so that any read past it is caught),
// appends its rows to bounded storage and follows every resume.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tav/tav_png.h"

namespace {

struct FuzzHost {
    const std::vector<std::uint8_t>* file;
    TavPngStepFunction resume;
    int token;
    std::size_t rowBytes;
};

FuzzHost* fuzzHost = nullptr;
std::uint8_t fuzzPixels[256 * 256 * 4];

int FuzzEvent(int event, int, void* record) {
    FuzzHost& h = *fuzzHost;
    switch (event) {
        case TavPngEventBlock: {
            const auto* b = static_cast<TavPngBlock*>(record);
            if (b->row >= 0 && h.rowBytes + static_cast<std::size_t>(b->length) <= sizeof fuzzPixels) {
                std::memcpy(fuzzPixels + h.rowBytes, b->data, static_cast<std::size_t>(b->length));
                h.rowBytes += static_cast<std::size_t>(b->length);
            }
            return 1;
        }
        case TavPngEventTotalLength:
            *static_cast<std::int32_t*>(record) = static_cast<std::int32_t>(h.file->size());
            return 1;
        case TavPngEventNeedData: {
            const auto* q = static_cast<TavPngRequest*>(record);
            if (q->offset < 0 || static_cast<std::size_t>(q->offset) >= h.file->size()) return 0;
            const std::size_t n = std::min(static_cast<std::size_t>(q->length), h.file->size() - q->offset);
            std::memcpy(q->dest, h.file->data() + q->offset, n);
            if (q->resume != nullptr) {
                h.resume = q->resume;
                h.token = q->token;
            }
            return 1;
        }
        case TavPngEventPause: {
            const auto* p = static_cast<TavPngResume*>(record);
            h.resume = p->resume;
            h.token = p->token;
            return 1;
        }
        default:
            return 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> file(data, data + size);
    static std::uint8_t window[TavPngWindowBytes];
    TavPngSetWindow(window, sizeof window);
    TavPngSetDiagnostics(nullptr);
    FuzzHost h{&file, nullptr, 0, 0};
    fuzzHost = &h;
    TavPngStart(0, &FuzzEvent);
    for (int steps = 0; h.resume != nullptr && steps < 1000000; ++steps) {
        const TavPngStepFunction f = h.resume;
        h.resume = nullptr;
        f(h.token);
    }
    fuzzHost = nullptr;
    return 0;
}

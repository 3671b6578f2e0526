// The front end: the C interface over decoder objects, and the five Decode*
// operations on the calling thread's default decoder object.
#include "frontend/decode.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

#include "frontend/decode_kinds.h"
#include "frontend/decoder_object.h"
#include "frontend/tav_host.h"

namespace {

void DecodeBeginOperation(zam_decoder& d) {
    DecodeClearError(d.zam.error);
    DecodeClearError(d.tav.error);
}

// Success clears the last error; a failure takes the cause the decoders
// recorded, or fallback when none did.
int DecodeEndOperation(zam_decoder& d, int result, bool failed, int stage, int frame,
                       int fallback) {
    // On success, anything the decoders recorded along the way is ignored. The -1 values mean that
    // no frame, object or offset applies.
    if (!failed) {
        d.lastError = zam_error_info{ZAM_OK, ZAM_STAGE_NONE, -1, -1, -1};
        return result;
    }
    // When both records hold an error, the one in d.zam wins; d.tav is looked at only if d.zam
    // reports ZAM_OK.
    const DecodeError& cause = d.zam.error.code != ZAM_OK ? d.zam.error : d.tav.error;
    if (cause.code != ZAM_OK)
        d.lastError = zam_error_info{cause.code, stage, frame, cause.object, cause.offset};
    else
        d.lastError = zam_error_info{fallback, stage, frame, -1, -1};
    return result;
}

// DecodeReset and zam_decoder_init write the object with memset, which is defined only for a
// trivially copyable type. A member with its own copy or destruction logic stops the build here.
static_assert(std::is_trivially_copyable_v<zam_decoder>);

// Every stream starts from a clean object: nothing of the previous stream
// (its palette, tables or caches) may show through. Only the caller's
// diagnostics setting is kept. The "TAV" part clears itself, without the
// code tables its decoders fill before they read them.
void DecodeReset(zam_decoder& d) {
    // The callback and its context live inside d.tav, which TavResetState clears, so they are
    // saved first and put back last.
    const zam_diagnostic_fn diagnostic = d.tav.diagnostic;
    void* const diagnosticContext = d.tav.diagnosticContext;
    static_assert(std::is_standard_layout_v<zam_decoder>);
    // This zeroes only the members declared before tav. One declared after it needs its own reset
    // here, and offsetof relies on the standard layout asserted above.
    std::memset(static_cast<void*>(&d), 0, offsetof(zam_decoder, tav));
    TavResetState(d.tav);
    d.lastError = zam_error_info{ZAM_OK, ZAM_STAGE_NONE, -1, -1, -1};
    d.tav.diagnostic = diagnostic;
    d.tav.diagnosticContext = diagnosticContext;
}

// The first use after zam_init: the "ZAM" decoders take the work buffers.
void DecodeFirstUse(zam_decoder& d) {
    // The "ZAM" init waits until the first prepare or frame call, when zam_init has already stored
    // the buffers in d.front. Setting prepared at the end keeps it from running again until the
    // next zam_init.
    if (const DecodeKindRoute* zam = DecodeRouteOf(ZAM_KIND_ZAM_V2)) zam->init(d);
    if (d.front.kind == ZAM_KIND_ZAM_V2) d.front.ready = false;
    d.front.prepared = true;
}

}  // namespace

namespace {

// The calling thread's default object, made fresh at the thread's first use.
struct DecodeThreadDefault {
    // The member is already value-initialised when this body runs; the reset then adds the state
    // that is not all zero, such as the -1 fields of lastError.
    DecodeThreadDefault() { DecodeReset(decoder); }
    zam_decoder decoder{};
};

}  // namespace

zam_decoder& DecodeDefaultDecoder() {
    // Each thread has its own object, so a header read on one thread is unknown to another. The
    // reference must not be used after its thread has ended.
    static thread_local DecodeThreadDefault threadDefault;
    return threadDefault.decoder;
}

extern "C" {

// The caller's storage is promised aligned to max_align_t, and no more.
static_assert(alignof(zam_decoder) <= alignof(std::max_align_t));

size_t zam_decoder_size(void) { return sizeof(zam_decoder); }

// Builds the object in the caller's storage and allocates nothing, so the returned pointer is the
// storage itself and the caller keeps ownership. With a max_align_t alignment of 16, an address
// ending in hex 8 is refused with nullptr.
zam_decoder* zam_decoder_init(void* storage, size_t size) {
    if (storage == nullptr || size < sizeof(zam_decoder) ||
        reinterpret_cast<std::uintptr_t>(storage) % alignof(std::max_align_t) != 0)
        return nullptr;
    auto* d = static_cast<zam_decoder*>(storage);
    // Zeroing comes before DecodeReset because that function saves and restores the diagnostics
    // pointers; on raw storage it would carry garbage over as a callback.
    std::memset(storage, 0, sizeof(zam_decoder));
    DecodeReset(*d);
    return d;
}

int zam_detect(const uint8_t* file, size_t fileSize) {
    const DecodeKindRoute* route = DecodeSniff(file, fileSize);
    return route != nullptr ? route->kind : ZAM_KIND_NONE;
}

const char* zam_kind_name(int kind) {
    const DecodeKindRoute* route = DecodeRouteOf(kind);
    return route != nullptr ? route->name : "";
}

size_t zam_frame_buffer_bytes(int kind, int width, int height, int bitsPerPixel) {
    const DecodeKindRoute* route = DecodeRouteOf(kind);
    return route != nullptr ? route->frameBytes(width, height, bitsPerPixel) : 0;
}

int zam_read_header(zam_decoder* decoder, const uint8_t* file, size_t fileSize, int* frameCount,
                    int* width, int* height, int* variableDelay, int* delays, int delaysCapacity,
                    int* bitsPerPixel, int* playOnce) {
    if (decoder == nullptr) return 0;
    zam_decoder& d = *decoder;
    DecodeReset(d);
    // Set before the checks, so a failed read counts too. Later calls then depend on whether
    // d.front.kind has a route.
    d.front.headerRead = true;
    TavHostReset(d.tav);
    const int stage = ZAM_STAGE_HEADER;
    // The minimum of 4 bytes also lets the signature tests below read file[0] to file[2].
    if (file == nullptr || fileSize < 4)
        return DecodeEndOperation(d, 0, true, stage, -1,
                                  file == nullptr ? ZAM_ERROR_ARGUMENT : ZAM_ERROR_UNKNOWN_FORMAT);
    const DecodeKindRoute* route = DecodeSniff(file, fileSize);
    if (route == nullptr) {
        // A "ZAM" version no decoder reads leaves the kind as it was.
        const bool zam = file[0] == 'Z' && file[1] == 'A' && file[2] == 'M';
        const bool tav = file[0] == 'T' && file[1] == 'A' && file[2] == 'V';
        return DecodeEndOperation(d, 0, true, stage, -1,
                                  zam   ? ZAM_ERROR_VERSION
                                  : tav ? ZAM_ERROR_STREAM_HEADER
                                        : ZAM_ERROR_UNKNOWN_FORMAT);
    }
    const DecodeHeaderOut out{frameCount, width,          height,       variableDelay,
                              delays,     delaysCapacity, bitsPerPixel, playOnce};
    const int result = route->readHeader(d, file, fileSize, out);
    // Only a result of 1 is a success. Any other value still goes back to the caller unchanged,
    // with ZAM_ERROR_HEADER as the error if no decoder recorded a cause.
    return DecodeEndOperation(d, result, result != 1, stage, -1, ZAM_ERROR_HEADER);
}

// Only the pointers are stored, so the work buffers stay the caller's and must remain valid while
// frames are decoded.
int zam_init(zam_decoder* decoder, uint8_t* workBuffer1, int workBuffer1Size,
             uint8_t* workBuffer2, int workBuffer2Size, int width, int height) {
    if (decoder == nullptr) return 0;
    zam_decoder& d = *decoder;
    DecodeBeginOperation(d);
    // Makes the next prepare or frame call run DecodeFirstUse again, so that the "ZAM" decoders
    // pick up the new buffers.
    d.front.prepared = false;
    d.front.workBuffer1 = workBuffer1;
    d.front.workBuffer1Size = workBuffer1Size;
    d.front.workBuffer2 = workBuffer2;
    d.front.workBuffer2Size = workBuffer2Size;
    d.front.frameWidth = width;
    d.front.frameHeight = height;
    // The TAV host's part runs for every kind: it binds the frame geometry.
    if (const DecodeKindRoute* tav = DecodeRouteOf(ZAM_KIND_TAV)) tav->init(d);
    return DecodeEndOperation(d, 1, false, ZAM_STAGE_INIT, -1, ZAM_OK);
}

int zam_prepare(zam_decoder* decoder, const uint8_t* file, size_t fileSize) {
    if (decoder == nullptr) return -1;
    zam_decoder& d = *decoder;
    DecodeBeginOperation(d);
    // Without a header read the kind is not consulted at all, and the call fails with
    // ZAM_ERROR_CALL_ORDER.
    const DecodeKindRoute* route = d.front.headerRead ? DecodeRouteOf(d.front.kind) : nullptr;
    if (route == nullptr)
        return DecodeEndOperation(d, -1, true, ZAM_STAGE_PREPARE, -1, ZAM_ERROR_CALL_ORDER);
    if (!d.front.prepared) DecodeFirstUse(d);
    const int result = route->prepare(d, file, fileSize);
    // Here a negative result is the failure and 0 is a success, unlike zam_decode_frame, where 0
    // is the failure.
    return DecodeEndOperation(d, result, result < 0, ZAM_STAGE_PREPARE, -1, ZAM_ERROR_INTERNAL);
}

// A query: it leaves lastError alone, so nullptr before the header is read comes without an error
// code.
const uint8_t* zam_get_palette(zam_decoder* decoder, int* paletteKind) {
    if (decoder == nullptr || !decoder->front.headerRead) return nullptr;
    zam_decoder& d = *decoder;
    const DecodeKindRoute* route = DecodeRouteOf(d.front.kind);
    if (route == nullptr) {
        if (paletteKind != nullptr) *paletteKind = ZAM_PALETTE_NONE;
        return d.zamPalette;
    }
    return route->palette(d, paletteKind);
}

int zam_decode_frame(zam_decoder* decoder, const uint8_t* file, size_t fileSize,
                     uint8_t* frameBuffer, size_t frameBufferSize, int index) {
    if (decoder == nullptr) return 0;
    zam_decoder& d = *decoder;
    DecodeBeginOperation(d);
    const DecodeKindRoute* route = d.front.headerRead ? DecodeRouteOf(d.front.kind) : nullptr;
    if (route == nullptr)
        return DecodeEndOperation(d, 0, true, ZAM_STAGE_FRAME, index, ZAM_ERROR_CALL_ORDER);
    if (frameBuffer == nullptr)
        return DecodeEndOperation(d, 0, true, ZAM_STAGE_FRAME, index, ZAM_ERROR_ARGUMENT);
    // Covers a caller that goes from zam_init straight to a frame without zam_prepare.
    if (!d.front.prepared) DecodeFirstUse(d);
    const int result = route->frame(d, file, fileSize, frameBuffer, frameBufferSize, index);
    return DecodeEndOperation(d, result, result == 0, ZAM_STAGE_FRAME, index, ZAM_ERROR_INTERNAL);
}

int zam_get_object(const zam_decoder* decoder, int index, zam_object* object) {
    if (decoder == nullptr || object == nullptr) return 0;
    return TavHostGetObject(decoder->tav, index, object);
}

// Reports the outcome of the last header, init, prepare or frame call. A null decoder has no
// record, so the answer is ZAM_ERROR_ARGUMENT.
int zam_last_error(const zam_decoder* decoder) {
    return decoder != nullptr ? decoder->lastError.error : ZAM_ERROR_ARGUMENT;
}

// info may be null when only the code is wanted; with a null decoder it is left unwritten.
int zam_last_error_info(const zam_decoder* decoder, zam_error_info* info) {
    if (decoder == nullptr) return ZAM_ERROR_ARGUMENT;
    if (info != nullptr) *info = decoder->lastError;
    return decoder->lastError.error;
}

// The setting outlasts zam_read_header, because DecodeReset restores it, but not zam_decoder_init.
// The context is kept as a bare pointer and must live as long as the callback is set.
void zam_set_diagnostics(zam_decoder* decoder, zam_diagnostic_fn callback, void* context) {
    if (decoder == nullptr) return;
    decoder->tav.diagnostic = callback;
    decoder->tav.diagnosticContext = context;
}

}  // extern "C"

int DecodeReadHeader(const std::uint8_t* file, std::size_t fileSize, int* frameCount, int* width,
                     int* height, int* variableDelay, int* delays, int delaysCapacity,
                     int* bitsPerPixel, int* playOnce) {
    return zam_read_header(&DecodeDefaultDecoder(), file, fileSize, frameCount, width, height,
                           variableDelay, delays, delaysCapacity, bitsPerPixel, playOnce);
}

int DecodeInit(std::uint8_t* workBuffer1, int workBuffer1Size, std::uint8_t* workBuffer2,
               int workBuffer2Size, int width, int height) {
    return zam_init(&DecodeDefaultDecoder(), workBuffer1, workBuffer1Size, workBuffer2,
                    workBuffer2Size, width, height);
}

int DecodePrepare(const std::uint8_t* file, std::size_t fileSize) {
    return zam_prepare(&DecodeDefaultDecoder(), file, fileSize);
}

const std::uint8_t* DecodeGetPalette(int* paletteKind) {
    return zam_get_palette(&DecodeDefaultDecoder(), paletteKind);
}

int DecodeFrame(const std::uint8_t* file, std::size_t fileSize, std::uint8_t* frameBuffer,
                std::size_t frameBufferSize, int index) {
    return zam_decode_frame(&DecodeDefaultDecoder(), file, fileSize, frameBuffer, frameBufferSize,
                            index);
}

int DecodeGetObject(int index, DecodeObject* object) {
    zam_object o{};
    // The data is fetched into a local first, so the caller's object is untouched on failure.
    if (zam_get_object(&DecodeDefaultDecoder(), index, &o) != 1 || object == nullptr) return 0;
    *object = DecodeObject{o.width, o.height, o.coding, o.keyColour, o.decoded, o.pixels, o.size};
    return 1;
}

// The reference is to the live record of this thread's decoder, which the next operation
// overwrites; copy it to keep it.
const zam_error_info& DecodeLastError() { return DecodeDefaultDecoder().lastError; }

void DecodeSetDiagnostics(DecodeDiagnosticFunction callback, void* context) {
    zam_set_diagnostics(&DecodeDefaultDecoder(), callback, context);
}

// Either value replaces a callback set through the other overload; 0 turns diagnostics off.
void DecodeSetDiagnostics(int toStandardError) {
    // Standard error is the caller's choice here, never the library's default.
    static constexpr zam_diagnostic_fn toStderr = [](void*, const char* line) {
        // fputs adds no line end, so it is written separately.
        std::fputs(line, stderr);
        std::fputc('\n', stderr);
    };
    DecodeSetDiagnostics(toStandardError ? toStderr : nullptr, nullptr);
}

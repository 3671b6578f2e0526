/*
 * Zeroes a stream's state up to the deflate member and resets the members from there on through
 * their own functions.
 */
#include "tav/tav_decoder_state.h"

#include <cstring>
#include <type_traits>

void TavResetState(TavDecoderState& tav) {
    static_assert(std::is_standard_layout_v<TavDecoderState>);
    std::memset(static_cast<void*>(&tav), 0, offsetof(TavDecoderState, deflate));
    DecodeClearError(tav.error);
    TavClearSharedCodes(tav.deflate);
    TavInflaterStart(tav.deflate.inflater, TavInflateVariant::Coding1, nullptr, 0);
    // Makes a continuing TavInflateImage call fail until an image has begun.
    tav.deflate.inflater.started = false;
    TavPngReset(tav.png);
}

// The decoder object: every piece of state of one stream. The C interface's
// opaque zam_decoder is this record; the code below the front end receives
// the part it works on by reference.
#pragma once

#include <cstdint>

#include <zamdecoder/zamdecoder.h>

#include "tav/tav_decoder_state.h"
#include "zam/zam_state.h"

struct DecoderState {
    std::uint8_t kind;
    bool headerRead;
    bool prepared;
    bool ready;
    std::uint8_t* workBuffer1;
    int workBuffer1Size;
    std::uint8_t* workBuffer2;
    int workBuffer2Size;
    int frameWidth;
    int frameHeight;
};

struct zam_decoder {
    DecoderState front;
    // What a "ZAM" stream's palette answer points at: it has no palette.
    std::uint8_t zamPalette[ZAM_PALETTE_BYTES];
    ZamDecoderState zam;
    TavDecoderState tav;
    zam_error_info lastError;
};

// The decoder object of the calling thread, used by the five Decode*
// operations; made fresh at the thread's first use.
zam_decoder& DecodeDefaultDecoder();

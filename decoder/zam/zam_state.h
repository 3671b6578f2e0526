// Everything a "ZAM" decoder keeps of one stream, held in the decoder object.
#pragma once

#include "common/decode_error.h"

struct ZamDecoderState {
    DecodeError error;
};

// Everything a "ZAM" decoder keeps of one stream, held in the decoder object.
// The record is plain data: the front end zeroes it for a fresh stream.
#pragma once

#include <type_traits>

#include "common/decode_error.h"
#include "zam/zam_header.h"
#include "zam/zam_planes.h"
#include "zam/zam_v1.h"
#include "zam/zam_v2.h"

struct ZamDecoderState {
    DecodeError error;
    ZamHeader header;  // refilled from the file at every header read and frame
    ZamPlanes planes;
    // Version 1: rebuilt by every frame decoding.
    ZamV1Image v1Images[ZamV1MaxImages];
    ZamV1FrameList v1FrameList;
    // Version 2: the table and cache live from ZamV2Prepare to the next file.
    ZamV2Image v2Images[ZamV2MaxImages];
    ZamV2FrameList v2FrameList;
    ZamV2State v2;
};

static_assert(std::is_trivially_copyable_v<ZamDecoderState>);

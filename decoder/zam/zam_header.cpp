/*
 * Picks the format version from byte 3 and reads the version-1 header, whose bit fields fill bytes
 * 3 to 7. The top five bits of byte 3 serve twice: as version selector and, in version 1, as frame
 * count. Fields go into the state's shared header one by one in stream order, so a refused or cut
 * header leaves the earlier ones written; callers must test for null before using them.
 */
#include "zam/zam_header.h"

#include "zam/zam_state.h"

ZamVersion ZamSelectVersion(std::uint8_t byte3) {
    const int v = byte3 >> 3;
    // Byte 3 = 0x28 gives 5: version 1 with five frames. Values 21 to 28 and 31 are refused.
    if (v >= 1 && v <= 20) return ZamVersion::V1;
    if (v == 0 || v == 29 || v == 30) return ZamVersion::V2;
    return ZamVersion::Refused;
}

bool ZamHasMagic(const std::uint8_t* file, std::size_t fileSize) {
    return file != nullptr && fileSize >= 3 && file[0] == 'Z' && file[1] == 'A' && file[2] == 'M';
}

namespace {

bool ZamV1ReadField(ZamDecoderState& zam, ZamBitReader& reader, int count, std::uint8_t& field) {
    std::uint32_t value = 0;
    if (!ZamBitsTake(zam.error, reader, count, value)) return false;
    field = static_cast<std::uint8_t>(value);
    return true;
}

// Reads a field that must not be 0; a 0 is refused with code at the field's byte.
bool ZamV1ReadNonZero(ZamDecoderState& zam, ZamBitReader& reader, int count, std::uint8_t& field,
                      int code) {
    // Taken before the read, which may cross into the next byte: the height's four bits start at
    // file bit 39, in byte 4, and end in byte 5.
    const long long at = ZamBitsByte(reader);
    if (!ZamV1ReadField(zam, reader, count, field)) return false;
    return field != 0 || DecodeRaise(zam.error, code, at);
}

}  // namespace

const std::uint8_t* ZamV1ReadHeader(ZamDecoderState& zam, const std::uint8_t* file,
                                    std::size_t fileSize, ZamBitReader& reader) {
    if (!ZamHasMagic(file, fileSize)) {
        DecodeRaise(zam.error, ZAM_ERROR_UNKNOWN_FORMAT, 0);
        return nullptr;
    }
    ZamBitsStart(reader, file, fileSize, 3);
    ZamHeader& h = zam.header;
    std::uint8_t field = 0;

    if (!ZamV1ReadNonZero(zam, reader, 5, h.frameCount, ZAM_ERROR_FRAME_COUNT)) return nullptr;
    if (!ZamV1ReadField(zam, reader, 5, h.reserved1)) return nullptr;
    if (!ZamV1ReadNonZero(zam, reader, 5, h.widthBlocks, ZAM_ERROR_FRAME_SIZE)) return nullptr;
    if (!ZamV1ReadNonZero(zam, reader, 4, h.heightBlocks, ZAM_ERROR_FRAME_SIZE)) return nullptr;
    if (!ZamV1ReadField(zam, reader, 1, h.invertAll)) return nullptr;
    const long long imageCountAt = ZamBitsByte(reader);
    if (!ZamV1ReadField(zam, reader, 5, field)) return nullptr;
    // The count is stored less one, so 0 to 19 mean 1 to 20 images; only a checked value reaches
    // the header.
    if (field >= 20) {
        DecodeRaise(zam.error, ZAM_ERROR_IMAGE_COUNT, imageCountAt);
        return nullptr;
    }
    h.imageCount = static_cast<std::uint8_t>(field + 1);
    if (!ZamV1ReadField(zam, reader, 3, h.updateNumberBits)) return nullptr;
    if (!ZamV1ReadField(zam, reader, 1, field)) return nullptr;  // unused
    if (!ZamV1ReadField(zam, reader, 4, h.delay)) return nullptr;
    if (!ZamV1ReadField(zam, reader, 3, h.layerCount)) return nullptr;
    if (!ZamV1ReadField(zam, reader, 1, h.playOnce)) return nullptr;
    if (!ZamV1ReadField(zam, reader, 3, field)) return nullptr;  // unused
    return file + 8;
}

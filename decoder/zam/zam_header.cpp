#include "zam/zam_header.h"

constinit thread_local ZamHeader zamHeader{};

ZamVersion ZamSelectVersion(std::uint8_t byte3) {
    const int v = byte3 >> 3;
    if (v >= 1 && v <= 20) return ZamVersion::V1;
    if (v == 0 || v == 29 || v == 30) return ZamVersion::V2;
    return ZamVersion::Refused;
}

bool ZamHasMagic(const std::uint8_t* file, std::size_t fileSize) {
    return file != nullptr && fileSize >= 3 && file[0] == 'Z' && file[1] == 'A' && file[2] == 'M';
}

namespace {

bool ZamV1ReadField(ZamBitReader& reader, int count, std::uint8_t& field) {
    std::uint32_t value = 0;
    if (!ZamBitsRead(reader, count, value)) return false;
    field = static_cast<std::uint8_t>(value);
    return true;
}

}  // namespace

const std::uint8_t* ZamV1ReadHeader(const std::uint8_t* file, std::size_t fileSize,
                                    ZamBitReader& reader) {
    if (!ZamHasMagic(file, fileSize)) return nullptr;
    ZamBitsStart(reader, file, fileSize, 3);
    ZamHeader& h = zamHeader;
    std::uint8_t field = 0;

    if (!ZamV1ReadField(reader, 5, h.frameCount) || h.frameCount == 0) return nullptr;
    if (!ZamV1ReadField(reader, 5, h.reserved1)) return nullptr;
    if (!ZamV1ReadField(reader, 5, h.widthBlocks) || h.widthBlocks == 0) return nullptr;
    if (!ZamV1ReadField(reader, 4, h.heightBlocks) || h.heightBlocks == 0) return nullptr;
    if (!ZamV1ReadField(reader, 1, h.invertAll)) return nullptr;
    if (!ZamV1ReadField(reader, 5, field) || field >= 20) return nullptr;
    h.imageCount = static_cast<std::uint8_t>(field + 1);
    if (!ZamV1ReadField(reader, 3, h.updateNumberBits)) return nullptr;
    if (!ZamV1ReadField(reader, 1, field)) return nullptr;  // unused
    if (!ZamV1ReadField(reader, 4, h.delay)) return nullptr;
    if (!ZamV1ReadField(reader, 3, h.layerCount)) return nullptr;
    if (!ZamV1ReadField(reader, 1, h.playOnce)) return nullptr;
    if (!ZamV1ReadField(reader, 3, field)) return nullptr;  // unused
    return file + 8;
}

// The header walk, the object record and the frame index.
#include "tav/tav_records.h"

#include <cstring>

constinit thread_local TavHeader tavHeader{};
constinit thread_local std::uint8_t tavPalette[TavPaletteBytes]{};
constinit thread_local TavObject tavObjects[TavMaxObjects]{};
constinit thread_local TavFrameIndex tavFrameIndex{};
constinit thread_local TavFrameGeometry tavFrameGeometry{};

namespace {

enum : std::uint8_t {
    TavTagImage = 1,
    TavTagPalette = 2,
    TavTagFrames = 3,
    TavTagEntryTable = 9,
    TavTagDelays = 10,
};

int TavRead16(const std::uint8_t* p) { return (p[0] << 8) | p[1]; }

// One record at r with room bytes left in the walk. Returns its total size,
// or -1 when it is refused.
int TavParseHeaderRecord(const std::uint8_t* r, int room) {
    if (room < 2) return -1;
    const int len = r[1];
    int total = len + 2;
    switch (r[0]) {
        case TavTagImage:
            if (total < 8 || total > room) return -1;
            tavHeader.width = r[2];
            tavHeader.height = r[3];
            tavHeader.depth = r[4];
            tavHeader.playMode = r[7];
            return total;
        case TavTagPalette: {
            // len covers bytes 2 and 3 only; a count and the data may follow.
            if (total < 4 || total > room) return -1;
            const int kind = (r[3] >> 5) & 3;
            tavHeader.paletteKind = kind;
            if (kind == 1 || kind == 3) {
                if (total + 2 > room) return -1;
                const int count = TavRead16(r + 4);
                total = len + 4 + count;
                if (total > room) return -1;
                if (kind == 1) {
                    if (count > TavPaletteBytes) return -1;
                    std::memcpy(tavPalette, r + 6, static_cast<std::size_t>(count));
                }
            } else if (kind == 2) {
                for (int i = 0; i < 256; ++i)
                    tavPalette[3 * i] = tavPalette[3 * i + 1] = tavPalette[3 * i + 2] =
                        static_cast<std::uint8_t>(i);
            }
            return total;
        }
        case TavTagFrames:
            if (total < 3 || total > room) return -1;
            tavHeader.frameCount = r[2];
            return total;
        case TavTagEntryTable: {
            if (total < 3 || total > room) return -1;
            const int entries = r[2];
            if (entries > TavMaxEntries || 3 + 2 * entries > total) return -1;
            tavHeader.entryCount = entries;
            if (tavHeader.depth <= 8)
                std::memcpy(tavHeader.entries, r + 3, static_cast<std::size_t>(2 * entries));
            tavHeader.entriesPresent = 1;
            return total;
        }
        case TavTagDelays: {
            if (total < 4 || total > room) return -1;
            const int common = TavRead16(r + 2);
            if (common != 0) {
                tavHeader.delays[0] = common;
                tavHeader.variableDelay = 0;
                return total;
            }
            const int frames = tavHeader.frameCount;
            if (frames > TavMaxDelays || 4 + 2 * frames > total) return -1;
            tavHeader.delays[0] = 0;
            tavHeader.variableDelay = 1;
            for (int i = 0; i < frames; ++i) tavHeader.delays[i] = TavRead16(r + 4 + 2 * i);
            return total;
        }
        default:
            return total > room ? -1 : total;
    }
}

}  // namespace

void TavClearRecords() {
    tavHeader = TavHeader{};
    for (TavObject& object : tavObjects) object = TavObject{};
    tavFrameIndex.count = 0;
}

int TavParseHeaderRecords(const std::uint8_t* records, int count, int frameDepth) {
    int consumed = 0;
    while (consumed < count) {
        const int size = TavParseHeaderRecord(records + consumed, count - consumed);
        if (size < 0) return -1;
        consumed += size;
    }
    const int depth = tavHeader.depth;
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return -1;
    if (depth > frameDepth) return -1;
    return consumed;
}

void TavFillHeaderInfo(TavHeaderInfo* info) {
    info->width = tavHeader.width;
    info->height = tavHeader.height;
    info->depth = tavHeader.depth;
    info->entryCount = tavHeader.entriesPresent ? tavHeader.entryCount : 0;
    if (tavHeader.entriesPresent) info->entries = tavHeader.entries;
    info->playMode = tavHeader.playMode;
    info->frameCount = tavHeader.frameCount;
    const int frames = tavHeader.frameCount < TavMaxDelays ? tavHeader.frameCount : TavMaxDelays;
    for (int i = 0; i < frames; ++i)
        info->delays[i] = tavHeader.variableDelay ? tavHeader.delays[i] : tavHeader.delays[0];
    if (tavHeader.paletteKind == 1) {
        info->paletteSize = 256;
        info->palette = tavPalette;
    } else if (tavHeader.paletteKind != 3) {
        info->paletteSize = 0;
    }
}

int TavObjectBytes(int width, int height) { return width * height * tavHeader.depth / 8; }

int TavParseObjectRecord(const std::uint8_t* record, int length, TavObject* table, int objectFill,
                         int workBuffer1Size) {
    if (length < TavObjectRecordMinBytes) return -1;
    const int index = record[0] & 0x7F;
    const int width = record[1], height = record[2];
    if (width == 0 || height == 0) return -1;
    if (TavObjectBytes(width, height) > workBuffer1Size - objectFill) return -1;
    TavObject& object = table[index];
    object.width = width;
    object.height = height;
    object.coding = record[3];
    object.keyColour = record[4];
    object.size = TavRead16(record + 5);
    return index;
}

int TavAddFrame(int offset, int length) {
    if (tavFrameIndex.count >= TavMaxFrameChunks) return -1;
    tavFrameIndex.entries[tavFrameIndex.count++] = TavFrameIndexEntry{offset, length};
    return 0;
}

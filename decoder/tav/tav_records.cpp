// The header walk, the object record and the frame index.
#include "tav/tav_records.h"

#include <cstring>

namespace {

// The tag is byte 0 of a record; byte 1 counts the bytes after it, so a record normally takes that
// length plus 2.
enum : std::uint8_t {
    TavTagImage = 1,
    TavTagPalette = 2,
    TavTagFrames = 3,
    TavTagEntryTable = 9,
    TavTagDelays = 10,
};

// Big-endian: bytes 0x01 0x2C give 300. The caller has already checked that both bytes are there.
int TavRead16(const std::uint8_t* p) { return (p[0] << 8) | p[1]; }

// One record at r with room bytes left in the walk. Returns its total size,
// or -1 when it is refused (the cause raised at offset at). A record whose
// bytes are only passed over (a kind-3 palette's data, an unknown record)
// may reach past the room: nothing past it is read, and its size ends the
// walk.
int TavParseHeaderRecord(TavRecords& records, const std::uint8_t* r, int room, DecodeError& error,
                         long long at) {
    TavHeader& header = records.header;
    const auto refuse = [&](int cause) { return DecodeRaise(error, cause, at), -1; };
    if (room < 2) return refuse(ZAM_ERROR_HEADER_RECORD);
    const int len = r[1];
    int total = len + 2;
    switch (r[0]) {
        case TavTagImage:
            // 8 bytes is the least that holds r[7], the last field read here.
            if (total < 8 || total > room) return refuse(ZAM_ERROR_HEADER_RECORD);
            header.width = r[2];
            header.height = r[3];
            header.depth = r[4];
            header.playMode = r[7];
            return total;
        case TavTagPalette: {
            // len covers bytes 2 and 3 only; a count and the data may follow.
            if (total < 4 || total > room) return refuse(ZAM_ERROR_PALETTE_RECORD);
            // Bits 5 and 6 of byte 3 hold the kind: 0x60 gives 3, 0x20 gives 1.
            const int kind = (r[3] >> 5) & 3;
            header.paletteKind = kind;
            if (kind == 1 || kind == 3) {
                // The two count bytes lie outside len, so they need their own room check before
                // they are read. With len 2 and a count of 768 the record takes 774 bytes.
                if (total + 2 > room) return refuse(ZAM_ERROR_PALETTE_RECORD);
                const int count = TavRead16(r + 4);
                total = len + 4 + count;
                if (kind == 3) return total;
                if (total > room) return refuse(ZAM_ERROR_PALETTE_RECORD);
                if (kind == 1) {
                    // Keeps the copy inside the palette storage; a shorter palette leaves the
                    // remaining bytes as they were.
                    if (count > TavPaletteBytes) return refuse(ZAM_ERROR_PALETTE_RECORD);
                    std::memcpy(records.palette, r + 6, static_cast<std::size_t>(count));
                }
            } else if (kind == 2) {
                // Kind 2 carries no data: the palette becomes a grey ramp, entry i being (i, i,
                // i).
                for (int i = 0; i < 256; ++i)
                    records.palette[3 * i] = records.palette[3 * i + 1] = records.palette[3 * i + 2] =
                        static_cast<std::uint8_t>(i);
            }
            return total;
        }
        case TavTagFrames:
            if (total < 3 || total > room) return refuse(ZAM_ERROR_HEADER_RECORD);
            header.frameCount = r[2];
            return total;
        case TavTagEntryTable: {
            if (total < 3 || total > room) return refuse(ZAM_ERROR_HEADER_RECORD);
            const int entries = r[2];
            // Two bytes per entry follow the 3 leading ones, so 4 entries need a record of at
            // least 11 bytes.
            if (entries > TavMaxEntries || 3 + 2 * entries > total) return refuse(ZAM_ERROR_HEADER_RECORD);
            header.entryCount = entries;
            // Tests the depth as the records before this one left it. Above 8 the entries are not
            // copied, though their count is still noted.
            if (header.depth <= 8)
                std::memcpy(header.entries, r + 3, static_cast<std::size_t>(2 * entries));
            header.entriesPresent = 1;
            return total;
        }
        case TavTagDelays: {
            if (total < 4 || total > room) return refuse(ZAM_ERROR_HEADER_RECORD);
            const int common = TavRead16(r + 2);
            // A nonzero common delay is kept in delays[0] alone; TavFillHeaderInfo spreads it over
            // the frames.
            if (common != 0) {
                header.delays[0] = common;
                header.variableDelay = 0;
                return total;
            }
            // Per-frame delays are counted by the frame count known so far, so the frames record
            // has to come first. Three frames need 10 bytes.
            const int frames = header.frameCount;
            if (frames > TavMaxDelays || 4 + 2 * frames > total) return refuse(ZAM_ERROR_HEADER_RECORD);
            header.delays[0] = 0;
            header.variableDelay = 1;
            for (int i = 0; i < frames; ++i) header.delays[i] = TavRead16(r + 4 + 2 * i);
            return total;
        }
        default:
            return total;
    }
}

}  // namespace

// Palette bytes and old index entries stay in place; with the count at 0, TavAddFrame overwrites
// the entries from the start.
void TavClearRecords(TavRecords& records) {
    records.header = TavHeader{};
    for (TavObject& object : records.objects) object = TavObject{};
    records.frameIndex.count = 0;
}

int TavParseHeaderRecords(TavRecords& records, const std::uint8_t* bytes, int count, int frameDepth,
                          DecodeError& error, long long base) {
    int consumed = 0;
    // Every accepted record is at least 2 bytes long, so the walk always advances and ends.
    while (consumed < count) {
        const int size = TavParseHeaderRecord(records, bytes + consumed, count - consumed, error,
                                              base + consumed);
        if (size < 0) return -1;
        consumed += size;
    }
    // A last record that was only passed over may claim more than there is; the caller gets no
    // more than count.
    if (consumed > count) consumed = count;
    const int depth = records.header.depth;
    // Checked after the walk, since the image record may stand anywhere in it.
    if ((depth != 1 && depth != 2 && depth != 4 && depth != 8) || depth > frameDepth)
        return DecodeRaise(error, ZAM_ERROR_DEPTH, base), -1;
    return consumed;
}

void TavFillHeaderInfo(const TavRecords& records, TavHeaderInfo* info) {
    const TavHeader& header = records.header;
    info->width = header.width;
    info->height = header.height;
    info->depth = header.depth;
    info->entryCount = header.entriesPresent ? header.entryCount : 0;
    // The caller gets a pointer into records, not a copy, so it holds only while records lives and
    // is unchanged; the same goes for the palette.
    if (header.entriesPresent) info->entries = header.entries;
    info->playMode = header.playMode;
    info->frameCount = header.frameCount;
    const int frames = header.frameCount < TavMaxDelays ? header.frameCount : TavMaxDelays;
    for (int i = 0; i < frames; ++i)
        info->delays[i] = header.variableDelay ? header.delays[i] : header.delays[0];
    if (header.paletteKind == 1) {
        info->paletteSize = 256;
        info->palette = records.palette;
    } else if (header.paletteKind != 3) {
        info->paletteSize = 0;
    }
}

int TavObjectBytes(int width, int height, int depth) { return width * height * depth / 8; }

int TavParseObjectRecord(const std::uint8_t* record, int length, TavObject* table, int depth,
                         int objectFill, int workBuffer1Size, DecodeError& error, long long base) {
    if (length < TavObjectRecordMinBytes) return DecodeRaise(error, ZAM_ERROR_OBJECT_RECORD, base), -1;
    // The low seven bits select the object, so table must hold 128 entries; 0x85 selects object 5.
    const int index = record[0] & 0x7F;
    const int width = record[1], height = record[2];
    if (width == 0 || height == 0) return DecodeRaise(error, ZAM_ERROR_OBJECT_RECORD, base, index), -1;
    // Compares with the storage left after objectFill; advancing the fill is up to the caller.
    if (TavObjectBytes(width, height, depth) > workBuffer1Size - objectFill)
        return DecodeRaise(error, ZAM_ERROR_OBJECT_STORAGE, base, index), -1;
    // Nothing is written until every check has passed, so a refused record leaves the table as it
    // was. A repeated index replaces the earlier object's fields.
    TavObject& object = table[index];
    object.width = width;
    object.height = height;
    object.coding = record[3];
    object.keyColour = record[4];
    object.size = TavRead16(record + 5);
    return index;
}

// Returns -1 when full, leaving the index unchanged and raising no error itself.
int TavAddFrame(TavFrameIndex& index, int offset, int length) {
    if (index.count >= TavMaxFrameChunks) return -1;
    index.entries[index.count++] = TavFrameIndexEntry{offset, length};
    return 0;
}

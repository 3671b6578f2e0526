// TAV descriptive data: the header records of a header chunk, the palette
// table, the header report sent to the host, the object table and the frame
// index, and the frame geometry shared with the front end and the composer.
//
// Every parser here reads only the bytes it is given; a record whose fields
// would lie outside them is refused, and the refusal's cause is raised with
// the file offset of the record (base is the offset of the first byte given).
#pragma once

#include <cstdint>

#include "common/decode_error.h"

constexpr int TavMaxObjects = 128;
constexpr int TavMaxFrameChunks = 128;
constexpr int TavMaxDelays = 128;
constexpr int TavMaxEntries = 20;  // entry-table entries of 2 bytes
constexpr int TavPaletteBytes = 768;
constexpr int TavObjectRecordMinBytes = 7;

struct TavHeader {
    int width;
    int height;
    int playMode;  // 1: play once
    int paletteKind;
    std::uint8_t depth;
    std::uint8_t frameCount;
    int variableDelay;
    int delays[TavMaxDelays];  // milliseconds
    int entriesPresent;
    int entryCount;
    std::uint8_t entries[2 * TavMaxEntries];
    int declaredLength;
};

struct TavHeaderInfo {
    int width;
    int height;
    int depth;
    int entryCount;
    const std::uint8_t* entries;
    int playMode;
    int frameCount;
    int delays[TavMaxDelays];
    int paletteSize;
    const std::uint8_t* palette;
};

struct TavObject {
    int width;
    int height;
    std::uint8_t* pixels;
    int size;  // coded size from the record, then the decoded byte count
    int keyColour;
    int coding;
};

// Object codings.
enum : int {
    TavCodingRange = 0,
    TavCodingDeflate = 1,
    TavCodingPng = 16,
};

struct TavFrameIndexEntry {
    int offset;  // stream offset of the frame chunk's type byte
    int length;  // payload + 3
};

struct TavFrameIndex {
    TavFrameIndexEntry entries[TavMaxFrameChunks];
    int count;
};

// Chunk types.
enum : std::uint8_t {
    TavChunkObject = 4,
    TavChunkFrame = 6,
    TavChunkHeader = 7,
    TavChunkEnd = 8,
    TavChunkTables = 11,
};

struct TavFrameGeometry {
    std::int32_t width;
    std::int32_t height;
    std::int32_t frameDepth;
    std::uint8_t* maskA;
    std::uint8_t* maskB;
};

// The records of one stream, kept in its decoder object.
struct TavRecords {
    TavHeader header;
    std::uint8_t palette[TavPaletteBytes];
    TavObject objects[TavMaxObjects];
    TavFrameIndex frameIndex;
};

// Clears the header, the object table and the frame index (the palette table
// keeps what it holds: a stream without a palette leaves it alone).
void TavClearRecords(TavRecords& records);

// Walks count header-record bytes into the header and the palette table.
// Returns the bytes consumed, or -1 when a record does not fit the bytes or
// its own length, exceeds a table (palette over 768 bytes, more than 20
// entries, per-frame delays for more than 128 frames), or when the depth is
// not 1, 2, 4 or 8 or exceeds frameDepth. A kind-3 palette or an unknown
// record whose passed-over bytes reach past count ends the walk: nothing past
// count is read.
int TavParseHeaderRecords(TavRecords& records, const std::uint8_t* bytes, int count, int frameDepth,
                          DecodeError& error, long long base);

// Fills info from the header; delays for at most 128 frames.
void TavFillHeaderInfo(const TavRecords& records, TavHeaderInfo* info);

// Bytes an object of this size takes in work buffer 1 at the stream's depth.
int TavObjectBytes(int width, int height, int depth);

// Parses an object record of length bytes into the table. Returns the object
// index, or -1 when the record is shorter than 7 bytes, has a zero width or
// height, or would not fit behind objectFill bytes in a work buffer 1 of
// workBuffer1Size bytes at the given depth.
int TavParseObjectRecord(const std::uint8_t* record, int length, TavObject* table, int depth,
                         int objectFill, int workBuffer1Size, DecodeError& error, long long base);

// Appends a frame chunk to the index: 0, or -1 when the index is full (the
// chunk is then not recorded and the scan goes on).
int TavAddFrame(TavFrameIndex& index, int offset, int length);

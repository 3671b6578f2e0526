// A writer of "TAV" streams for tests and samples: the stream header, chunks
// of every type, every header record, and object chunks of every coding.
// Numbers are big-endian as in the stream.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace zamtest {

using TavBytes = std::vector<std::uint8_t>;

// Header records (the N record bytes of a header chunk).
TavBytes TavImageRecord(int width, int height, int depth, int playMode, int len = 10);
// Kinds 1 and 3 carry data (a count and the bytes); kinds 0 and 2 carry none.
TavBytes TavPaletteRecord(int kind, const TavBytes& data = {});
TavBytes TavFramesRecord(int frameCount);
// entries: the entry bytes as stored, 2 per entry.
TavBytes TavEntryTableRecord(const TavBytes& entries);
// common 0 with one delay per frame, or a common delay and no list.
TavBytes TavDelaysRecord(int common, const std::vector<int>& perFrame = {});
// Any tag with its payload (the bytes after the length byte).
TavBytes TavRecord(int tag, const TavBytes& payload);

TavBytes TavJoin(std::initializer_list<TavBytes> parts);

// The object record of an object chunk (7 bytes, or more with padding).
struct TavObjectFields {
    int index = 0;
    int width = 1;
    int height = 1;
    int coding = 0;
    int keyColour = 0;
    int codedSize = 0;
    int flag = 0;      // bit 7 of byte 0
    int padding = 0;   // bytes past the 7 of the record
};
TavBytes TavObjectRecordBytes(const TavObjectFields& fields);

// The data of an object of coding 16: a PNG datastream, written with libpng,
// whose 8-bit samples are the object's bytes, rowBytes to a row. With a
// palette (768 bytes) it is a palette image, otherwise greyscale.
TavBytes TavPngObjectData(const TavBytes& objectBytes, int rowBytes, const TavBytes& palette = {});

class TavWriter {
public:
    // Stream header: "TAV", 0, version; the declared length is the whole
    // stream's length (at most 65,535) unless set.
    explicit TavWriter(int version = 1);

    TavWriter& DeclaredLength(int length);
    TavWriter& ByteThree(int value);

    // A header chunk: payload of 2 + extra bytes (N first), then the records.
    TavWriter& Header(const TavBytes& records, int extraPayload = 0);
    // An object chunk: record payload, then D and the coded data.
    TavWriter& Object(const TavObjectFields& fields, const TavBytes& data);
    // Objects of each coding from their decoded bytes (width x height x
    // depth / 8 of them): range-coded; deflate-coded with a tables chunk of
    // its own before it (a shared code that holds every symbol, then shared,
    // fixed and stored blocks); a PNG datastream of rowBytes-wide rows.
    TavWriter& RangeObject(const TavObjectFields& fields, const TavBytes& pixels);
    TavWriter& DeflateObject(const TavObjectFields& fields, const TavBytes& pixels);
    TavWriter& PngObject(const TavObjectFields& fields, const TavBytes& pixels, int rowBytes,
                         const TavBytes& palette = {});
    TavWriter& Frame(const TavBytes& program);
    TavWriter& Tables(const TavBytes& payload);
    TavWriter& End();
    // Any chunk: type, L, payload.
    TavWriter& Chunk(int type, const TavBytes& payload);
    // Bytes appended as they are.
    TavWriter& Raw(const TavBytes& bytes);

    // Offset of the next chunk's type byte.
    int Position() const { return static_cast<int>(m_bytes.size()); }
    TavBytes Bytes() const;

private:
    TavBytes m_bytes;
    int m_declaredLength = -1;
};

}  // namespace zamtest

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

// Drawing commands of a frame program: code, length byte, payload.
struct TavPlaceFields {
    int object = 0;
    int x = 0;  // -255..255
    int y = 0;
    int mode = 0;
    bool mirrorHorizontal = false;
    bool flipVertical = false;
    bool spareFlag = false;
    int scaleModeX = 0;  // a scale byte follows when non-zero
    int scaleX = 0;
    int scaleModeY = 0;
    int scaleY = 0;
    int angle = -1;  // rotated when 0..255
    bool clipped = false;
    int clipLeft = 0, clipRight = 0, clipTop = 0, clipBottom = 0;
    int alpha = -1;   // translucent when 0..255
    int length = -1;  // the length byte, when not the record's own
};
TavBytes TavPlaceCommand(const TavPlaceFields& fields);
TavBytes TavLineCommand(int x0, int y0, int x1, int y1, int colour, int penWidth, int roundCaps);
TavBytes TavEllipseCommand(int centreX, int centreY, int radiusX, int radiusY, int startAngle,
                           int endAngle, int outlineColour, int fillColour, int penWidth,
                           int outlineOnly);
TavBytes TavRectangleCommand(int x0, int y0, int x1, int y1, int outlineColour, int fillColour,
                             int penWidth, int outlineOnly);
TavBytes TavPolygonCommand(const TavBytes& xs, const TavBytes& ys, int outlineColour, int penWidth,
                           int fillColour, int outlineOnly);
TavBytes TavPolylineCommand(const TavBytes& xs, const TavBytes& ys, int colour, int penWidth);
TavBytes TavHalfPlaneCommand(int x0, int y0, int x1, int y1, int colour);
TavBytes TavOutsideEllipseCommand(int centreX, int centreY, int radiusX, int radiusY, int colour);
TavBytes TavOutsideRectCommand(int x0, int y0, int x1, int y1, int colour);
TavBytes TavInvertCommand();
// Any command: code, the payload's length and the payload.
TavBytes TavCommand(int code, const TavBytes& payload);

// The payload of a frame chunk: background, command count (the number of
// commands unless given), the commands.
TavBytes TavFrameProgram(int background, const std::vector<TavBytes>& commands, int count = -1);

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
    // A frame chunk of the given payload.
    TavWriter& Frame(const TavBytes& program);
    TavWriter& Frame(int background, const std::vector<TavBytes>& commands);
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

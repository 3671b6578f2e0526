// The document's door to the decoding library. Library() forwards to the five
// front-end operations; tests put a scripted front end in its place to drive
// the document through answers no real file gives yet.
#pragma once

#include <cstddef>
#include <cstdint>

class CDecoderFrontEnd {
public:
    virtual ~CDecoderFrontEnd() = default;

    virtual int ReadHeader(const std::uint8_t* file, std::size_t fileSize, int* frameCount,
                           int* width, int* height, int* variableDelay, int* delays,
                           int delaysCapacity, int* bitsPerPixel, int* playOnce);
    virtual int Init(std::uint8_t* workBuffer1, int workBuffer1Size, std::uint8_t* workBuffer2,
                     int workBuffer2Size, int width, int height);
    virtual int Prepare(const std::uint8_t* file, std::size_t fileSize);
    virtual const std::uint8_t* GetPalette(int* paletteKind);
    virtual int Frame(const std::uint8_t* file, std::size_t fileSize, std::uint8_t* frameBuffer,
                      std::size_t frameBufferSize, int index);

    static CDecoderFrontEnd& Library();
};

/*
 * Hands every decoding step (header, buffers, preparation, palette, single frame) straight to the
 * matching Decode function, with its arguments in the same order, and gives back that function's
 * result unchanged. No state is kept here, so whatever one step leaves for the next lives behind
 * those functions.
 */
#include "decoder_front_end.h"

#include "frontend/decode.h"

int CDecoderFrontEnd::ReadHeader(const std::uint8_t* file, std::size_t fileSize, int* frameCount,
                                 int* width, int* height, int* variableDelay, int* delays,
                                 int delaysCapacity, int* bitsPerPixel, int* playOnce)
{
    return DecodeReadHeader(file, fileSize, frameCount, width, height, variableDelay, delays,
                            delaysCapacity, bitsPerPixel, playOnce);
}

int CDecoderFrontEnd::Init(std::uint8_t* workBuffer1, int workBuffer1Size,
                           std::uint8_t* workBuffer2, int workBuffer2Size, int width, int height)
{
    return DecodeInit(workBuffer1, workBuffer1Size, workBuffer2, workBuffer2Size, width, height);
}

int CDecoderFrontEnd::Prepare(const std::uint8_t* file, std::size_t fileSize)
{
    return DecodePrepare(file, fileSize);
}

const std::uint8_t* CDecoderFrontEnd::GetPalette(int* paletteKind)
{
    return DecodeGetPalette(paletteKind);
}

int CDecoderFrontEnd::Frame(const std::uint8_t* file, std::size_t fileSize,
                            std::uint8_t* frameBuffer, std::size_t frameBufferSize, int index)
{
    return DecodeFrame(file, fileSize, frameBuffer, frameBufferSize, index);
}

CDecoderFrontEnd& CDecoderFrontEnd::Library()
{
    // Built on the first call and shared by later callers; it lives until the program ends, so no
    // caller may delete it.
    static CDecoderFrontEnd library;
    return library;
}

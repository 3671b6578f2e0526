// The animation's door to the decoder: the five operations, the last error,
// the scanned objects and the diagnostics. By default every front end owns
// one decoder object of the C interface (made at its first use); tests put a
// scripted front end in its place for answers no real file gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <zamdecoder/zamdecoder.h>

class AnimationFrontEnd {
public:
    AnimationFrontEnd();
    virtual ~AnimationFrontEnd();
    // A copy decodes on a decoder object of its own: decoding state is never shared.
    AnimationFrontEnd(const AnimationFrontEnd& other);
    AnimationFrontEnd& operator=(const AnimationFrontEnd& other);

    virtual int ReadHeader(const std::uint8_t* file, std::size_t fileSize, int* frameCount,
                           int* width, int* height, int* variableDelay, int* delays,
                           int delaysCapacity, int* bitsPerPixel, int* playOnce);
    virtual int Init(std::uint8_t* workBuffer1, int workBuffer1Size, std::uint8_t* workBuffer2,
                     int workBuffer2Size, int width, int height);
    virtual int Prepare(const std::uint8_t* file, std::size_t fileSize);
    virtual const std::uint8_t* GetPalette(int* paletteKind);
    virtual int Frame(const std::uint8_t* file, std::size_t fileSize, std::uint8_t* frameBuffer,
                      std::size_t frameBufferSize, int index);

    // The cause of the last failure; error ZAM_OK when none is known.
    virtual zam_error_info LastError() const;
    // An object record after the scan (zam_get_object); 0 when there is none.
    virtual int GetObject(int index, zam_object* object) const;
    // Where the PNG-style decoder's diagnostic lines go (none when null).
    virtual void SetDiagnostics(zam_diagnostic_fn callback, void* context);

private:
    // The decoder object, made on first use; null when its storage cannot be had.
    zam_decoder* Decoder();

    std::unique_ptr<std::max_align_t[]> m_storage;
    zam_decoder* m_decoder = nullptr;
    bool m_noMemory = false;
    zam_diagnostic_fn m_diagnostics = nullptr;
    void* m_diagnosticsContext = nullptr;
};

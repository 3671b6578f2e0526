/*
 * Serves ZAM and TAV animations to Qt as indexed images. The first query that needs the content
 * makes Decode() read the device and decode every frame; the outcome is kept, so later queries
 * only look at the stored animation. Two positions drive playback: m_nextImage is the frame read()
 * gives next, m_currentImage the one last read, stepped over or jumped to.
 */
#include "zam_image_handler.h"

#include <QImage>
#include <QSize>
#include <QVariant>

#include <zamdecoder/zamanimation.h>

#include <cstring>

namespace {

// A frame the viewer never leaves (duration 0) stays up for a day: QMovie
// knows no "for ever", and a day still leaves room for slowed playback.
constexpr int kNeverLeftMs = 24 * 60 * 60 * 1000;

}  // namespace

ZamImageHandler::~ZamImageHandler()
{
    zam_animation_free(m_animation);
}

QByteArray ZamImageHandler::FormatOf(QIODevice* device)
{
    if (!device)
        return {};
    // Peeking leaves the device where it is, so that Decode() can still read the file from its
    // start.
    const QByteArray start = device->peek(8);
    switch (zam_detect(reinterpret_cast<const uint8_t*>(start.constData()),
                       static_cast<size_t>(start.size()))) {
    case ZAM_KIND_ZAM_V1:
    case ZAM_KIND_ZAM_V2:
        return "zam";
    case ZAM_KIND_TAV:
        return "tav";
    default:
        return {};
    }
}

bool ZamImageHandler::Decode() const
{
    if (m_state != State::NotRead)
        return m_state == State::Decoded;
    // Set before any work, so that each early return below leaves the failure on record and the
    // device is not read a second time.
    m_state = State::Failed;
    QIODevice* input = device();
    if (!input)
        return false;
    // One byte more than the largest stream tells a file that is too large.
    const QByteArray file = input->read(ZAM_MAX_FILE_SIZE + 1);
    if (file.isEmpty() || file.size() > ZAM_MAX_FILE_SIZE)
        return false;
    m_animation = zam_animation_open_memory(reinterpret_cast<const uint8_t*>(file.constData()),
                                            static_cast<size_t>(file.size()), nullptr);
    // A rejected animation stays in m_animation until the destructor frees it; m_state keeps the
    // other methods from using it.
    if (!m_animation || zam_animation_status(m_animation) != ZAM_OK ||
        zam_animation_decoded_frames(m_animation) < 1)
        return false;
    const uint8_t* palette = zam_animation_palette(m_animation);
    const int colours = zam_animation_colour_count(m_animation);
    m_colours.reserve(colours);
    for (int i = 0; i < colours; ++i)
        m_colours.append(qRgb(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]));
    m_state = State::Decoded;
    return true;
}

int ZamImageHandler::FrameCount() const
{
    return Decode() ? zam_animation_decoded_frames(m_animation) : 0;
}

bool ZamImageHandler::canRead() const
{
    // Decoding is how a broken file is told from a good one; the frames are
    // kept for read().
    if (m_state == State::NotRead) {
        // The format is looked for only before decoding, because afterwards the device has been
        // read and its start can no longer be peeked.
        const QByteArray format = FormatOf(device());
        if (format.isEmpty())
            return false;
        setFormat(format);
    }
    return m_nextImage < FrameCount();
}

bool ZamImageHandler::read(QImage* image)
{
    // FrameCount() also triggers the decoding and is 0 when that fails, so past this check
    // m_animation is valid.
    if (m_nextImage >= FrameCount())
        return false;
    const int width = zam_animation_width(m_animation);
    const int height = zam_animation_height(m_animation);
    QImage frame(width, height, QImage::Format_Indexed8);
    if (frame.isNull())
        return false;
    frame.setColorTable(m_colours);
    const uint8_t* indices = zam_animation_frame(m_animation, m_nextImage);
    // Copied row by row because QImage aligns each row to 4 bytes: a width of 5 takes 8 bytes
    // there but 5 in the source.
    for (int y = 0; y < height; ++y)
        std::memcpy(frame.scanLine(y), indices + static_cast<size_t>(y) * width,
                    static_cast<size_t>(width));
    *image = std::move(frame);
    // Reading frame 2 leaves 2 as the current image and 3 as the next. A failed allocation above
    // returns earlier and moves neither.
    m_currentImage = m_nextImage++;
    return true;
}

QVariant ZamImageHandler::option(ImageOption option) const
{
    switch (option) {
    case Size:
        if (Decode())
            return QSize(zam_animation_width(m_animation), zam_animation_height(m_animation));
        return {};
    case ImageFormat:
        return QImage::Format_Indexed8;
    case Animation:
        return FrameCount() > 1;
    default:
        return {};
    }
}

bool ZamImageHandler::supportsOption(ImageOption option) const
{
    return option == Size || option == ImageFormat || option == Animation;
}

int ZamImageHandler::imageCount() const
{
    return FrameCount();
}

int ZamImageHandler::loopCount() const
{
    // Qt's counts: -1 repeats for ever, 0 plays the frames once.
    if (!Decode())
        return 0;
    return zam_animation_loop(m_animation) ? -1 : 0;
}

int ZamImageHandler::nextImageDelay() const
{
    if (!Decode())
        return 0;
    // The delay belongs to the current image, so after a read() it tells how long the frame just
    // given stays up.
    const int duration = zam_animation_duration_ms(m_animation, m_currentImage);
    return duration == 0 ? kNeverLeftMs : duration;
}

int ZamImageHandler::currentImageNumber() const
{
    return m_currentImage;
}

bool ZamImageHandler::jumpToImage(int imageNumber)
{
    if (imageNumber < 0 || imageNumber >= FrameCount())
        return false;
    // Both positions move to the target, so the next read() gives this very image, not the one
    // after it.
    m_nextImage = imageNumber;
    m_currentImage = imageNumber;
    return true;
}

bool ZamImageHandler::jumpToNextImage()
{
    // Steps over the image read() would give.
    if (m_nextImage >= FrameCount())
        return false;
    m_currentImage = m_nextImage++;
    return true;
}

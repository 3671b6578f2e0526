// Reads one ZAM or TAV animation for QImageReader and QMovie. The device is
// read whole and every frame decoded on first use, as the viewer opens a
// file; images are Format_Indexed8 with the viewer's palette for the file.
#pragma once

#include <QImageIOHandler>
#include <QList>
#include <QRgb>

struct zam_animation;

class ZamImageHandler final : public QImageIOHandler {
public:
    ZamImageHandler() = default;
    ~ZamImageHandler() override;
    ZamImageHandler(const ZamImageHandler&) = delete;
    ZamImageHandler& operator=(const ZamImageHandler&) = delete;

    // "zam" or "tav" from the device's first bytes (left unread), or empty.
    static QByteArray FormatOf(QIODevice* device);

    bool canRead() const override;
    bool read(QImage* image) override;

    QVariant option(ImageOption option) const override;
    bool supportsOption(ImageOption option) const override;

    int imageCount() const override;
    int loopCount() const override;
    int nextImageDelay() const override;
    int currentImageNumber() const override;
    bool jumpToImage(int imageNumber) override;
    bool jumpToNextImage() override;

private:
    enum class State { NotRead, Decoded, Failed };

    // Reads and decodes the device once; false when that failed.
    bool Decode() const;
    int FrameCount() const;

    mutable State m_state = State::NotRead;
    mutable zam_animation* m_animation = nullptr;
    mutable QList<QRgb> m_colours;
    int m_nextImage = 0;     // the image read() gives
    int m_currentImage = 0;  // the image last read or jumped to
};

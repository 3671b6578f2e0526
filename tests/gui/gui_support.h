// What the viewer's widget tests share: files made by our writers, a front
// end that answers as told, a running viewer, and ways to let Qt catch up.
#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "decoder_front_end.h"
#include "platform/message_sink.h"
#include "zam_v1_writer.h"

class CChildFrame;
class CProgressDlg;
class CZAMMultiView;
class CZAMMultiViewApp;
class CZAMMultiViewDoc;
class QWidget;

// Readable values in test failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '{';
    for (const QString& text : list)
        *out << '"' << text.toStdString() << "\" ";
    *out << '}';
}

namespace guitest {

// Lets posted events, deferred deletions and pending paints happen.
void FlushEvents();

// A picture of random pixels, the same for the same seed.
zamtest::V1Picture RandomPicture(int blocksWide, int blocksHigh, unsigned seed);
// A version-1 file whose frame i shows pictures[i] whole, all with one delay.
std::vector<std::uint8_t> V1Animation(const std::vector<zamtest::V1Picture>& pictures, int delay,
                                      bool playOnce = false);
// The picture as the viewer shows it at the given zoom: white 0, black 1,
// each pixel a zoom x zoom block.
QImage PictureImage(const zamtest::V1Picture& picture, int zoom);

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path);
QString QPath(const std::filesystem::path& path);

// A front end that reports what it is told; frame i is filled with the byte
// fill[i] (or left zero when fill is shorter).
class ScriptedFrontEnd final : public CDecoderFrontEnd {
public:
    int frameCount = 1, width = 16, height = 8, variableDelay = 0, bitsPerPixel = 8, playOnce = 0;
    int paletteKind = 0;
    std::vector<int> delays = {1};
    std::vector<std::uint8_t> fill;
    int failingFrame = -1;  // DecodeFrame fails for this index
    std::array<std::uint8_t, 768> palette{};

    int ReadHeader(const std::uint8_t*, std::size_t, int* outFrameCount, int* outWidth,
                   int* outHeight, int* outVariableDelay, int* outDelays, int capacity,
                   int* outBitsPerPixel, int* outPlayOnce) override;
    int Init(std::uint8_t*, int, std::uint8_t*, int, int, int) override { return 1; }
    int Prepare(const std::uint8_t*, std::size_t) override { return 1; }
    const std::uint8_t* GetPalette(int* kind) override;
    int Frame(const std::uint8_t*, std::size_t, std::uint8_t* buffer, std::size_t size,
              int index) override;
};

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget& widget);
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Answers the next modal window (dialog or message box) once it is up:
// inspect sees it (and may answer it), then it is closed as by Escape. True
// once it ran.
class ModalAnswer final : public QObject {
public:
    explicit ModalAnswer(std::function<void(QWidget&)> inspect);
    bool answered = false;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    std::function<void(QWidget&)> m_inspect;
    int m_timer;
};

// Runs steps on the modal windows that come up, one step each, in order:
// a step answers its window (or leaves it to close on its own); the next
// step waits for the next window, or for the same one shown again.
class ModalScript final : public QObject {
public:
    explicit ModalScript(std::vector<std::function<void(QWidget&)>> steps);
    // Steps that ran.
    int done = 0;

protected:
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<std::function<void(QWidget&)>> m_steps;
    QWidget* m_pAnswered = nullptr;  // until it is gone
    int m_timer;
};

// Sees every progress dialog that shows; whileUp runs once, from the event
// loop, while the first one is up.
class ProgressWatch final : public QObject {
public:
    explicit ProgressWatch(std::function<void(CProgressDlg&)> whileUp = {});
    ~ProgressWatch() override;

    int shown = 0;
    QString firstText;
    int firstMaximum = -1;
    int highestValue = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(CProgressDlg&)> m_whileUp;
};

// A scratch directory and a viewer started in it, with every message recorded.
// The viewer's settings start empty unless keepSettings: a second instance
// started to read what the first one stored.
class ViewerTest {
public:
    explicit ViewerTest(bool keepSettings = false);
    virtual ~ViewerTest();

    // Starts the viewer as the command line "zamview files..." would.
    bool Start(const QStringList& files = {});
    // Writes bytes to a file of the scratch directory and returns its path.
    std::filesystem::path Put(const std::string& name, const std::vector<std::uint8_t>& bytes);

    CZAMMultiViewApp& App() const { return *m_app; }
    // The document windows still open, in the order they were made.
    std::vector<CChildFrame*> Frames() const;
    CZAMMultiView& ActiveView() const;
    CZAMMultiViewDoc& ActiveDocument() const;

    std::filesystem::path dir;
    RecordingMessageSink messages;
    ScriptedFrontEnd frontEnd;

private:
    std::unique_ptr<ScopedMessageSink> m_sink;
    std::unique_ptr<CZAMMultiViewApp> m_app;
};

}  // namespace guitest

/*
 * Makes animations from known pixels, runs the viewer on them in-process and watches what its
 * widgets do. A picture goes from RandomPicture through V1Animation and ViewerTest::Put to Start,
 * while PictureImage turns the same picture into the image to expect. ModalAnswer and ModalScript
 * poll from timers, because the test's own call is blocked while a modal window runs its event
 * loop; they must exist before the action that opens the window. PaintCounter and ProgressWatch
 * are event filters that return false, so delivery goes on unchanged.
 */
#include "gui_support.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMdiArea>
#include <QMessageBox>
#include <QSettings>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <QWidget>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "child_frame.h"
#include "doc_template.h"
#include "main_frame.h"
#include "platform/app_settings.h"
#include "platform/worker_progress.h"
#include "zam_app.h"
#include "zam_doc.h"
#include "zam_view.h"

namespace guitest {

void FlushEvents()
{
    // Handling one event can post another, so a single pass may leave work behind. Three rounds is
    // a fixed bound, not a wait until idle.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        // Deletions are asked for by type because processEvents leaves a deleteLater made at the
        // current loop level pending.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

zamtest::V1Picture RandomPicture(int blocksWide, int blocksHigh, unsigned seed)
{
    std::mt19937 random(seed);
    zamtest::V1Picture picture = zamtest::ZamV1BlankPicture(blocksWide, blocksHigh);
    // The C++ standard fixes the mt19937 sequence but not that of its distributions, so taking the
    // low bit keeps pictures equal across libraries.
    for (std::uint8_t& pixel : picture.pixels)
        pixel = static_cast<std::uint8_t>(random() & 1);
    return picture;
}

std::vector<std::uint8_t> V1Animation(const std::vector<zamtest::V1Picture>& pictures, int delay,
                                      bool playOnce)
{
    zamtest::V1File file;
    // The file takes its size from the first picture, so the list must not be empty.
    file.widthBlocks = pictures.front().blocksWide;
    file.heightBlocks = pictures.front().blocksHigh;
    file.delay = delay;
    file.playOnce = playOnce;
    // Entry i defines picture i and frame i places just that entry, so the two indexes must stay
    // in step.
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        file.entries.push_back({.definition = true, .picture = pictures[i]});
        file.frames.push_back({.placements = {{.entry = static_cast<int>(i)}}});
    }
    return zamtest::ZamV1Write(file);
}

QImage PictureImage(const zamtest::V1Picture& picture, int zoom)
{
    QImage image(picture.width() * zoom, picture.height() * zoom, QImage::Format_RGB32);
    // Integer division repeats each source pixel: at zoom 3, columns 6 to 8 all read picture
    // column 2.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, picture.at(x / zoom, y / zoom) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
    return image;
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators keep whitespace bytes, which formatted reading would skip. A file
    // that cannot be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

QString QPath(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

int ScriptedFrontEnd::ReadHeader(const std::uint8_t*, std::size_t, int* outFrameCount,
                                 int* outWidth, int* outHeight, int* outVariableDelay,
                                 int* outDelays, int capacity, int* outBitsPerPixel,
                                 int* outPlayOnce)
{
    *outFrameCount = frameCount;
    *outWidth = width;
    *outHeight = height;
    *outVariableDelay = variableDelay;
    // Copies up to the shorter of delays and capacity; later slots keep what the caller put there.
    for (std::size_t i = 0; i < delays.size() && static_cast<int>(i) < capacity; ++i)
        outDelays[i] = delays[i];
    *outBitsPerPixel = bitsPerPixel;
    *outPlayOnce = playOnce;
    return 1;
}

const std::uint8_t* ScriptedFrontEnd::GetPalette(int* kind)
{
    *kind = paletteKind;
    return palette.data();
}

int ScriptedFrontEnd::Frame(const std::uint8_t*, std::size_t, std::uint8_t* buffer,
                            std::size_t size, int index)
{
    if (index == failingFrame)
        return 0;
    if (static_cast<std::size_t>(index) < fill.size()) {
        // The default 16 x 8 at 8 bits gives 128 bytes, at 1 bit 16; the min below keeps the fill
        // inside the caller's buffer.
        const std::size_t bytes = static_cast<std::size_t>(width) * height * bitsPerPixel / 8;
        std::fill(buffer, buffer + std::min(bytes, size), fill[index]);
    }
    return 1;
}

PaintCounter::PaintCounter(QWidget& widget)
{
    widget.installEventFilter(this);
}

bool PaintCounter::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Paint)
        ++count;
    return false;
}

ModalAnswer::ModalAnswer(std::function<void(QWidget&)> inspect)
    : m_inspect(std::move(inspect)), m_timer(startTimer(10))
{
}

void ModalAnswer::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer)
        return;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    // Stopped before inspect runs, so one object answers at most one window, even if inspect spins
    // the event loop.
    killTimer(m_timer);
    m_inspect(*modal);
    answered = true;
    // inspect may have answered it already.
    if (!modal->isVisible())
        return;
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

ModalScript::ModalScript(std::vector<std::function<void(QWidget&)>> steps)
    : m_steps(std::move(steps)), m_timer(startTimer(10))
{
}

void ModalScript::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer)
        return;
    QWidget* modal = QApplication::activeModalWidget();
    // An answered window is skipped until it hides, and once the steps run out further windows are
    // left open.
    if (!modal || modal == m_pAnswered || !modal->isVisible() || done >= static_cast<int>(m_steps.size()))
        return;
    // Recorded and filtered before the step runs: a step that closes the window sends Hide at
    // once, and missing it would leave the same dialog ignored when shown again.
    m_pAnswered = modal;
    modal->installEventFilter(this);
    m_steps[done++](*modal);
}

bool ModalScript::eventFilter(QObject* watched, QEvent* event)
{
    // Shown again later, it is a window to answer again.
    if (watched == m_pAnswered && (event->type() == QEvent::Hide || event->type() == QEvent::Destroy)) {
        m_pAnswered->removeEventFilter(this);
        m_pAnswered = nullptr;
    }
    return false;
}

ProgressWatch::ProgressWatch(std::function<void(CProgressDlg&)> whileUp) : m_whileUp(std::move(whileUp))
{
    // Filtering the application catches dialogs that do not exist yet.
    qApp->installEventFilter(this);
}

ProgressWatch::~ProgressWatch()
{
    qApp->removeEventFilter(this);
}

bool ProgressWatch::eventFilter(QObject* watched, QEvent* event)
{
    auto* dialog = qobject_cast<CProgressDlg*>(watched);
    if (!dialog)
        return false;
    if (event->type() == QEvent::Show && ++shown == 1) {
        firstText = dialog->Text().text();
        firstMaximum = dialog->Bar().maximum();
        // With the dialog as context, Qt drops the call if the dialog is destroyed first. The
        // watch must outlive the call too.
        if (m_whileUp)
            QTimer::singleShot(0, dialog, [this, dialog] { m_whileUp(*dialog); });
    }
    // Sampled at repaints of the dialog, so a value replaced between two paints is not seen.
    if (event->type() == QEvent::Paint)
        highestValue = std::max(highestValue, dialog->Bar().value());
    return false;
}

ViewerTest::ViewerTest(bool keepSettings)
{
    if (!keepSettings)
        OpenAppSettings()->clear();
    std::string pattern = (std::filesystem::temp_directory_path() / "zamview-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
    if (!mkdtemp(pattern.data()))
        std::abort();
    dir = pattern;
    // Installed before the viewer is made and removed after it is gone, so messages from its
    // construction and shutdown are recorded too.
    m_sink = std::make_unique<ScopedMessageSink>(messages);
    m_app = std::make_unique<CZAMMultiViewApp>();
}

ViewerTest::~ViewerTest()
{
    m_app.reset();
    FlushEvents();
    m_sink.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

bool ViewerTest::Start(const QStringList& files)
{
    QStringList arguments{QStringLiteral("zamview")};
    arguments += files;
    const bool started = m_app->InitInstance(ParseCommandLine(arguments));
    // A failed start skips this wait, since there may be no window to expose.
    if (started && !QTest::qWaitForWindowExposed(&m_app->MainFrame()))
        return false;
    FlushEvents();
    return started;
}

std::filesystem::path ViewerTest::Put(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    WriteFile(dir / name, bytes);
    return dir / name;
}

std::vector<CChildFrame*> ViewerTest::Frames() const
{
    std::vector<CChildFrame*> frames;
    for (QMdiSubWindow* window : m_app->MainFrame().MdiClient().subWindowList(QMdiArea::CreationOrder)) {
        auto* frame = qobject_cast<CChildFrame*>(window);
        // A closed frame can stay in the list until its deferred deletion, so those are left out.
        if (frame && !frame->IsBeingDestroyed())
            frames.push_back(frame);
    }
    return frames;
}

CZAMMultiView& ViewerTest::ActiveView() const
{
    // Needs an active document window, as does ActiveDocument.
    return *m_app->MainFrame().GetActiveView();
}

CZAMMultiViewDoc& ViewerTest::ActiveDocument() const
{
    return *m_app->MainFrame().GetActiveDocument();
}

}  // namespace guitest

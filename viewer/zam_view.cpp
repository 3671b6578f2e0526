/*
 * Plays a document's frames in a child window. A timer counts ticks against the current frame's
 * delay and then moves the frame index, which is kept in the document; painting reads it from
 * there, so changing the frame means setting the index and asking for a repaint. Zooming resizes
 * the surrounding frame window to fit the picture, and the paint event then fills the client area.
 * Paused and ended are separate states, since play resumes from the first and starts over from the
 * second. The commands emit playbackChanged once the state that PlaybackStatusText reads has
 * changed.
 */
#include "zam_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>

#include "child_frame.h"
#include "info_dlg.h"
#include "platform/dib_draw.h"
#include "platform/window_geometry.h"
#include "zam_doc.h"

namespace {

// Speeds are counted in quarters: 4 gives 1× and 8 gives 2×. 1 and 2 need their own texts because
// the whole-number division would give 0.
QString ViewSpeedText(int quarters)
{
    switch (quarters) {
    case 1: return QStringLiteral("¼×");
    case 2: return QStringLiteral("½×");
    default: return QStringLiteral("%1×").arg(quarters / 4);
    }
}

}  // namespace

CZAMMultiView::CZAMMultiView(CZAMMultiViewDoc& document, CChildFrame& frame)
    : m_pDocument(&document),
      m_frame(frame),
      m_timers([this](int id) { OnTimer(id); }, this)
{
    resize(100, 100);
    setFocusPolicy(Qt::StrongFocus);
    // The picture covers the whole client area; there is nothing to erase.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Qt then delivers the right button to the mouse handlers, where mouseReleaseEvent uses it.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

CZAMMultiView::~CZAMMultiView()
{
    OnDestroy();
}

bool CZAMMultiView::HasFrames() const
{
    // Each test counts: the pointer is null after OnDestroy, and a failed open can leave old
    // frames behind with m_bLoaded false. Callers rely on this before they take front() or divide
    // by the frame count.
    return m_pDocument && m_pDocument->m_bLoaded && !m_pDocument->m_frames.empty();
}

int CZAMMultiView::FrameDelay(int index) const
{
    // A negative index becomes a huge unsigned number, so it fails the range test and gives 0, as
    // one past the end does.
    const auto at = static_cast<std::size_t>(index);
    return m_pDocument && at < m_pDocument->m_delays.size() ? m_pDocument->m_delays[at] : 0;
}

void CZAMMultiView::OnInitialUpdate()
{
    // These sizes stand when there is no picture; the timer is then not started either.
    m_nImageWidth = 256;
    m_nImageHeight = 256;
    m_nTickCount = 0;
    m_nDelayTicks = 0;
    m_nZoom = 1;
    if (!HasFrames())
        return;

    const CDibImage& first = *m_pDocument->m_frames.front();
    m_nImageWidth = first.GetWidth();
    m_nImageHeight = first.GetHeight();
    updateGeometry();

    // Make the client area exactly the picture's size.
    const QRect window = WindowRect(m_frame);
    // Window less client is the border and title. A 316 by 239 window with a 300 by 200 client
    // adds 16 and 39, so a 320 by 240 picture needs 336 by 279.
    const QRect client = ClientRect(m_frame);
    const QSize picture = ZoomedClientSize();
    MoveWindow(m_frame, QRect(m_nFrameX, m_nFrameY,
                              picture.width() + window.width() - client.width(),
                              picture.height() + window.height() - client.height()));
    m_frame.OnMove();

    if (!m_pDocument->m_delays.empty())
        m_nDelayTicks = m_pDocument->m_delays.front();
    StartTimer();
    emit playbackChanged();
}

// The period falls as the speed rises: twice m_nSpeed halves it. m_nSpeed must not be 0. SetSpeed
// calls this again under the same id to change the period of a running timer.
void CZAMMultiView::StartTimer()
{
    // Faster playback ticks more often; the delays still count whole ticks.
    m_timers.SetTimer(kTimerId, kTimerPeriodMs * kNormalSpeed / m_nSpeed);
}

void CZAMMultiView::OnTimer(int id)
{
    if (id != kTimerId || !m_pDocument)
        return;
    CZAMMultiViewDoc& doc = *m_pDocument;
    // A frame whose delay is 0 is never left: the count only grows.
    if (m_nTickCount < INT_MAX)
        ++m_nTickCount;
    // With a delay of 3 the frame changes on the third tick, and the count starts again from 0.
    if (m_nTickCount != m_nDelayTicks)
        return;

    ++doc.m_nCurrentFrame;
    // After the last of 5 frames the index goes from 5 back to 0. Without repeat the timer stops
    // there too, so the animation comes to rest showing its first frame.
    if (doc.m_nCurrentFrame >= doc.m_nFrameCount) {
        doc.m_nCurrentFrame = 0;
        if (!doc.m_bRepeat) {
            m_timers.KillTimer(kTimerId);
            m_bEnded = true;
        }
    }
    m_nTickCount = 0;
    m_nDelayTicks = FrameDelay(doc.m_nCurrentFrame);
    DrawFrame(doc.m_nCurrentFrame);
    emit playbackChanged();
}

void CZAMMultiView::DrawFrame(int index)
{
    // A widget paints only from its paint event, which shows the document's
    // current frame: the one every caller passes.
    Q_UNUSED(index);
    // Only schedules a paint; several requests before the next one are merged.
    update();
}

// Zoom 1 at a ratio of 1.25 stays 1; zoom 2 gives 2.5, which lround takes away from zero to 3.
int CZAMMultiView::DevicePixelsPerPicturePixel() const
{
    // The nearest whole number to zoom x ratio, so that every picture pixel
    // is a block of equal size on the screen; never less than one.
    return std::max(1, static_cast<int>(std::lround(m_nZoom * devicePixelRatioF())));
}

// A picture 101 wide at zoom 1 and ratio 1.5 takes 2 device pixels for each of its own: 202, or
// 134.67 widget units, rounded up to 135.
QSize CZAMMultiView::ZoomedClientSize() const
{
    const qreal ratio = devicePixelRatioF();
    const int perPixel = DevicePixelsPerPicturePixel();
    if (ratio == 1.0)
        return {m_nImageWidth * perPixel, m_nImageHeight * perPixel};
    // Enough widget units to hold the picture's device pixels.
    auto units = [ratio](int devicePixels) {
        // The small subtraction keeps a quotient that should be whole, but came out a hair above,
        // from being rounded up by one unit.
        return static_cast<int>(std::ceil(devicePixels / ratio - 1e-9));
    };
    return {units(m_nImageWidth * perPixel), units(m_nImageHeight * perPixel)};
}

QSize CZAMMultiView::sizeHint() const
{
    // What the MDI client's cascade gives the frame: the picture at its zoom.
    return HasFrames() ? ZoomedClientSize() : QSize(100, 100);
}

void CZAMMultiView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!HasFrames()) {
        // With WA_OpaquePaintEvent Qt erases nothing, so an empty view has to fill itself.
        painter.fillRect(rect(), palette().base());
        return;
    }
    const auto& frames = m_pDocument->m_frames;
    // OnTimer wraps at the header's frame count; the clamp ties the index to the images that are
    // there. HasFrames keeps the upper bound from going below 0.
    const auto index = static_cast<std::size_t>(
        std::clamp(m_pDocument->m_nCurrentFrame, 0, static_cast<int>(frames.size()) - 1));
    const QRect client = ClientRect(*this);
    const qreal ratio = devicePixelRatioF();
    if (ratio == 1.0 || client.size() != ZoomedClientSize()) {
        // Stretched pixel by pixel over the whole client area, whatever its size.
        DibDraw(painter, *frames[index], &client);
        return;
    }
    // At the zoomed size on a scaled screen: drawn in device pixels, each
    // picture pixel a whole block; the sliver the rounding leaves is filled.
    painter.fillRect(client, palette().base());
    // Undoes the screen's ratio, so that one painter unit is one device pixel.
    painter.scale(1 / ratio, 1 / ratio);
    const int perPixel = DevicePixelsPerPicturePixel();
    const QRect picture(0, 0, m_nImageWidth * perPixel, m_nImageHeight * perPixel);
    DibDraw(painter, *frames[index], &picture);
}

QImage CZAMMultiView::CurrentFrameImage() const
{
    if (!HasFrames())
        return {};
    const auto& frames = m_pDocument->m_frames;
    const auto index = static_cast<std::size_t>(
        std::clamp(m_pDocument->m_nCurrentFrame, 0, static_cast<int>(frames.size()) - 1));
    // Uses the zoom without the screen's ratio, so the size is the same on every screen: 100 by 80
    // at zoom 3 gives 300 by 240.
    QImage picture(m_nImageWidth * m_nZoom, m_nImageHeight * m_nZoom, QImage::Format_RGB32);
    QPainter painter(&picture);
    const QRect whole = picture.rect();
    DibDraw(painter, *frames[index], &whole);
    return picture;
}

void CZAMMultiView::OnZoomIn()
{
    // At the limit the zoom stays, but the window is still fitted again, which undoes a resize by
    // hand.
    m_nZoom = std::min(m_nZoom + 1, kMaxZoom);
    ResizeFrameToZoom();
}

void CZAMMultiView::OnZoomOut()
{
    m_nZoom = std::max(m_nZoom - 1, kMinZoom);
    ResizeFrameToZoom();
}

void CZAMMultiView::OnZoomReset()
{
    m_nZoom = kMinZoom;
    ResizeFrameToZoom();
}

void CZAMMultiView::ResizeFrameToZoom()
{
    updateGeometry();
    const QRect window = WindowRect(m_frame);
    const QRect client = ClientRect(m_frame);
    const QSize picture = ZoomedClientSize();
    SetWindowPos(m_frame,
                 QRect(m_nFrameX - kFrameOffsetX, m_nFrameY - kFrameOffsetY,
                       picture.width() + window.width() - client.width(),
                       picture.height() + window.height() - client.height()),
                 WindowPlacement::ToTop);
    m_frame.OnMove();
    InvalidateWindow(*this);
    emit playbackChanged();
}

void CZAMMultiView::OnZamInformation()
{
    if (m_pDocument && m_pDocument->m_bLoaded)
        ShowInfoDialog(*m_pDocument, window());
}

// Checks neither the document nor the index: callers test HasFrames first and pass an index in
// range. Resetting the count gives the frame its full delay. The timer is left alone, so
// OnFirstFrame and OnLastFrame do not interrupt playback.
void CZAMMultiView::ShowFrame(int index)
{
    m_pDocument->m_nCurrentFrame = index;
    m_nTickCount = 0;
    m_nDelayTicks = FrameDelay(index);
    DrawFrame(index);
    emit playbackChanged();
}

// Clears the ended state as well, so that the next OnPlayPause goes on from the frame shown and
// not from the start. It emits nothing; its callers do that when they are done.
void CZAMMultiView::Pause()
{
    m_timers.KillTimer(kTimerId);
    m_bPaused = true;
    m_bEnded = false;
}

void CZAMMultiView::OnPlayPause()
{
    if (!HasFrames())
        return;
    if (m_bEnded) {
        OnPlayAgain();
        return;
    }
    if (m_bPaused) {
        m_bPaused = false;
        // The tick count was kept, so the frame gets only the rest of its delay.
        StartTimer();
    } else {
        Pause();
    }
    emit playbackChanged();
}

void CZAMMultiView::OnPlayAgain()
{
    if (!HasFrames())
        return;
    m_bEnded = false;
    m_bPaused = false;
    StartTimer();
    // Resets the tick count for the restarted timer and emits playbackChanged.
    ShowFrame(0);
}

void CZAMMultiView::OnStepForward()
{
    if (!HasFrames())
        return;
    Pause();
    const int count = static_cast<int>(m_pDocument->m_frames.size());
    ShowFrame((m_pDocument->m_nCurrentFrame + 1) % count);
}

void CZAMMultiView::OnStepBack()
{
    if (!HasFrames())
        return;
    Pause();
    const int count = static_cast<int>(m_pDocument->m_frames.size());
    // Adding the count first keeps the left side from going negative, where % would give a
    // negative index: from frame 0 of 5 it is 4 % 5, the last.
    ShowFrame((m_pDocument->m_nCurrentFrame + count - 1) % count);
}

void CZAMMultiView::OnFirstFrame()
{
    if (HasFrames())
        ShowFrame(0);
}

void CZAMMultiView::OnLastFrame()
{
    if (HasFrames())
        ShowFrame(static_cast<int>(m_pDocument->m_frames.size()) - 1);
}

void CZAMMultiView::SetSpeed(int quarters)
{
    m_nSpeed = std::clamp(quarters, kSlowestSpeed, kFastestSpeed);
    // A paused or ended view must not start to play because of a new speed; the next StartTimer
    // picks it up.
    if (IsTimerRunning())
        StartTimer();
    emit playbackChanged();
}

void CZAMMultiView::OnSpeedSlower()
{
    // Halving 1 gives 0, which the clamp in SetSpeed raises to kSlowestSpeed.
    SetSpeed(m_nSpeed / 2);
}

void CZAMMultiView::OnSpeedFaster()
{
    SetSpeed(m_nSpeed * 2);
}

void CZAMMultiView::OnSpeedNormal()
{
    SetSpeed(kNormalSpeed);
}

void CZAMMultiView::OnDocumentReloaded()
{
    // After a failed reload the window keeps its size and paints only the background.
    if (!HasFrames()) {
        m_timers.KillTimer(kTimerId);
        update();
        emit playbackChanged();
        return;
    }
    const CDibImage& first = *m_pDocument->m_frames.front();
    m_nImageWidth = first.GetWidth();
    m_nImageHeight = first.GetHeight();
    m_nTickCount = 0;
    m_nDelayTicks = FrameDelay(m_pDocument->m_nCurrentFrame);
    // An animation that had ended plays again after a reload, while a paused one stays paused, as
    // the timer starts only without m_bPaused.
    m_bEnded = false;
    updateGeometry();
    // The same place and zoom, without raising the window above the others.
    const QRect window = WindowRect(m_frame);
    const QRect client = ClientRect(m_frame);
    const QSize picture = ZoomedClientSize();
    MoveWindow(m_frame, QRect(window.topLeft(),
                              QSize(picture.width() + window.width() - client.width(),
                                    picture.height() + window.height() - client.height())));
    m_frame.OnMove();
    if (!m_bPaused)
        StartTimer();
    update();
    emit playbackChanged();
}

QString CZAMMultiView::PlaybackStatusText() const
{
    if (!HasFrames())
        return {};
    const int current = m_pDocument->m_nCurrentFrame;
    // Frames count from 1 here. The milliseconds are those of normal speed, whatever speed is set,
    // and are widened before multiplying so that a long delay does not overflow.
    QString text = QStringLiteral("frame %1/%2 · %3 ms · zoom %4× · %5 speed")
                       .arg(current + 1)
                       .arg(m_pDocument->m_frames.size())
                       .arg(static_cast<long long>(FrameDelay(current)) * kTimerPeriodMs)
                       .arg(m_nZoom)
                       .arg(ViewSpeedText(m_nSpeed));
    if (m_bPaused)
        text += QStringLiteral(" · paused");
    else if (m_bEnded)
        text += QStringLiteral(" · stopped");
    return text;
}

// Returns whether the key was used. The keypad is told by its modifier, not its key code, so it
// has to be looked at before the main row.
bool CZAMMultiView::HandleZoomKey(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // The numeric keypad's plus and minus, as ever.
    if (modifiers & Qt::KeypadModifier) {
        if (event.key() == Qt::Key_Plus)
            OnZoomIn();
        else if (event.key() == Qt::Key_Minus)
            OnZoomOut();
        else if (event.key() == Qt::Key_0 && (modifiers & Qt::ControlModifier))
            OnZoomReset();
        else
            return false;
        return true;
    }
    // Keyboards without a keypad: the main row's keys, alone or with Ctrl
    // (Shift may be needed to reach "+").
    const bool control = modifiers & Qt::ControlModifier;
    switch (event.key()) {
    case Qt::Key_Plus:
        OnZoomIn();
        return true;
    case Qt::Key_Equal:
        if (!control)
            return false;
        OnZoomIn();
        return true;
    case Qt::Key_Minus:
        OnZoomOut();
        return true;
    case Qt::Key_0:
        if (!control)
            return false;
        OnZoomReset();
        return true;
    default:
        return false;
    }
}

void CZAMMultiView::keyPressEvent(QKeyEvent* event)
{
    // The result is not needed: the key goes to the base class either way, which lets it travel on
    // to the parent.
    HandleZoomKey(*event);
    QWidget::keyPressEvent(event);
}

void CZAMMultiView::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QWidget::wheelEvent(event);
        return;
    }
    // One zoom step for each notch (120 units), however the wheel reports it.
    m_nWheelAngle += event->angleDelta().y();
    // What is left over waits for the next event: three turns of 50 make 150, which gives one step
    // and leaves 30.
    for (; m_nWheelAngle >= 120; m_nWheelAngle -= 120)
        OnZoomIn();
    for (; m_nWheelAngle <= -120; m_nWheelAngle += 120)
        OnZoomOut();
    event->accept();
}

void CZAMMultiView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        OnZamInformation();
    QWidget::mouseReleaseEvent(event);
}

void CZAMMultiView::OnDestroy()
{
    m_timers.KillTimer(kTimerId);
    // From here HasFrames is false and OnTimer returns early, so late calls do not reach a
    // document that may be gone.
    m_pDocument = nullptr;
}

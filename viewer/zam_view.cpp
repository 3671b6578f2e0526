#include "zam_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <climits>

#include "child_frame.h"
#include "info_dlg.h"
#include "platform/dib_draw.h"
#include "platform/window_geometry.h"
#include "zam_doc.h"

CZAMMultiView::CZAMMultiView(CZAMMultiViewDoc& document, CChildFrame& frame)
    : m_pDocument(&document),
      m_frame(frame),
      m_timers([this](int id) { OnTimer(id); }, this)
{
    resize(100, 100);
    setFocusPolicy(Qt::StrongFocus);
    // The picture covers the whole client area; there is nothing to erase.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setContextMenuPolicy(Qt::PreventContextMenu);
}

CZAMMultiView::~CZAMMultiView()
{
    OnDestroy();
}

bool CZAMMultiView::HasFrames() const
{
    return m_pDocument && m_pDocument->m_bLoaded && !m_pDocument->m_frames.empty();
}

void CZAMMultiView::OnInitialUpdate()
{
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

    // Make the client area exactly the picture's size.
    const QRect window = WindowRect(m_frame);
    const QRect client = ClientRect(m_frame);
    MoveWindow(m_frame, QRect(m_nFrameX, m_nFrameY,
                              m_nImageWidth + window.width() - client.width(),
                              m_nImageHeight + window.height() - client.height()));
    m_frame.OnMove();

    if (!m_pDocument->m_delays.empty())
        m_nDelayTicks = m_pDocument->m_delays.front();
    m_timers.SetTimer(kTimerId, kTimerPeriodMs);
}

void CZAMMultiView::OnTimer(int id)
{
    if (id != kTimerId || !m_pDocument)
        return;
    CZAMMultiViewDoc& doc = *m_pDocument;
    // A frame whose delay is 0 is never left: the count only grows.
    if (m_nTickCount < INT_MAX)
        ++m_nTickCount;
    if (m_nTickCount != m_nDelayTicks)
        return;

    ++doc.m_nCurrentFrame;
    if (doc.m_nCurrentFrame >= doc.m_nFrameCount) {
        doc.m_nCurrentFrame = 0;
        if (!doc.m_bRepeat)
            m_timers.KillTimer(kTimerId);
    }
    m_nTickCount = 0;
    const auto current = static_cast<std::size_t>(doc.m_nCurrentFrame);
    m_nDelayTicks = current < doc.m_delays.size() ? doc.m_delays[current] : 0;
    DrawFrame(doc.m_nCurrentFrame);
}

void CZAMMultiView::DrawFrame(int index)
{
    // A widget paints only from its paint event, which shows the document's
    // current frame: the one every caller passes.
    Q_UNUSED(index);
    update();
}

void CZAMMultiView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!HasFrames()) {
        painter.fillRect(rect(), palette().base());
        return;
    }
    const auto& frames = m_pDocument->m_frames;
    const auto index = static_cast<std::size_t>(
        std::clamp(m_pDocument->m_nCurrentFrame, 0, static_cast<int>(frames.size()) - 1));
    // Stretched pixel by pixel over the whole client area, whatever its size.
    const QRect client = ClientRect(*this);
    DibDraw(painter, *frames[index], &client);
}

void CZAMMultiView::OnZoomIn()
{
    m_nZoom = std::min(m_nZoom + 1, kMaxZoom);
    ResizeFrameToZoom();
}

void CZAMMultiView::OnZoomOut()
{
    m_nZoom = std::max(m_nZoom - 1, kMinZoom);
    ResizeFrameToZoom();
}

void CZAMMultiView::ResizeFrameToZoom()
{
    const QRect window = WindowRect(m_frame);
    const QRect client = ClientRect(m_frame);
    SetWindowPos(m_frame,
                 QRect(m_nFrameX - kFrameOffsetX, m_nFrameY - kFrameOffsetY,
                       m_nImageWidth * m_nZoom + window.width() - client.width(),
                       m_nImageHeight * m_nZoom + window.height() - client.height()),
                 WindowPlacement::ToTop);
    m_frame.OnMove();
    InvalidateWindow(*this);
}

void CZAMMultiView::OnZamInformation()
{
    if (m_pDocument && m_pDocument->m_bLoaded)
        ShowInfoDialog(*m_pDocument, window());
}

void CZAMMultiView::keyPressEvent(QKeyEvent* event)
{
    // The numeric keypad's plus and minus only, not those of the main keys.
    if (event->modifiers() & Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Plus)
            OnZoomIn();
        else if (event->key() == Qt::Key_Minus)
            OnZoomOut();
    }
    QWidget::keyPressEvent(event);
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
    m_pDocument = nullptr;
}

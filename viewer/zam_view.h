// The animation view: shows a loaded document's frames in its child frame,
// whose client area it keeps at the picture's size times the zoom, and
// advances the document's current frame on a 100 ms timer as the delays say.
#pragma once

#include <QWidget>

#include "platform/window_timers.h"

class CChildFrame;
class CZAMMultiViewDoc;

class CZAMMultiView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTimerId = 1;
    static constexpr int kTimerPeriodMs = 100;
    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 10;
    // Where a zoomed child frame goes, from the last reported client-area
    // origin: fixed numbers, not the frame's measured border and caption.
    static constexpr int kFrameOffsetX = 3;
    static constexpr int kFrameOffsetY = 22;

    CZAMMultiView(CZAMMultiViewDoc& document, CChildFrame& frame);
    ~CZAMMultiView() override;

    // Null once the view is being destroyed.
    CZAMMultiViewDoc* GetDocument() const { return m_pDocument; }
    CChildFrame& GetParentFrame() const { return m_frame; }

    void OnInitialUpdate();
    // One tick of timer id.
    void OnTimer(int id);
    void OnZoomIn();
    void OnZoomOut();
    // "ZAM Information": the information dialog, for a loaded document only.
    void OnZamInformation();
    // The window is going away: stops the timer and lets go of the document.
    void OnDestroy();

    void DrawFrame(int index);
    void ResizeFrameToZoom();

    bool IsTimerRunning() const { return m_timers.IsTimerRunning(kTimerId); }

    // The child frame's client-area origin in the MDI client area, as its
    // last move notification reported it.
    int m_nFrameX = 0;
    int m_nFrameY = 0;
    int m_nZoom = 1;
    int m_nDelayTicks = 0;
    int m_nTickCount = 0;
    int m_nImageWidth = 256;
    int m_nImageHeight = 256;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool HasFrames() const;

    CZAMMultiViewDoc* m_pDocument;
    CChildFrame& m_frame;
    CWindowTimers m_timers;
};

// The animation view: shows a loaded document's frames in its child frame,
// whose client area it keeps at the picture's size times the zoom, and
// advances the document's current frame on a 100 ms timer as the delays say.
//
// Beside that it can be paused, stepped, rewound, replayed and played faster
// or slower; its keys zoom from any keyboard, and on screens with a device
// pixel ratio above 1 every picture pixel covers a whole number of device pixels.
#pragma once

#include <QImage>
#include <QString>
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
    // Playback speed in quarters of the normal speed: x1/4 to x4, doubling.
    static constexpr int kSlowestSpeed = 1;
    static constexpr int kNormalSpeed = 4;
    static constexpr int kFastestSpeed = 16;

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
    // Ctrl+0: back to zoom 1.
    void OnZoomReset();
    // "ZAM Information": the information dialog, for a loaded document only.
    void OnZamInformation();
    // The window is going away: stops the timer and lets go of the document.
    void OnDestroy();

    // Playback. Pause toggles; on a play-once animation that has stopped it
    // plays again. Stepping pauses; the frame steps wrap around.
    void OnPlayPause();
    void OnPlayAgain();
    void OnStepForward();
    void OnStepBack();
    void OnFirstFrame();
    void OnLastFrame();
    void OnSpeedSlower();
    void OnSpeedFaster();
    void OnSpeedNormal();
    // The document's frames were replaced (the file changed on disk): the
    // view takes the new picture size at its zoom and plays on.
    void OnDocumentReloaded();

    // Edit > Copy Frame: the frame on show at the current zoom, the way it
    // is drawn (each picture pixel a zoom x zoom block); null without frames.
    QImage CurrentFrameImage() const;

    void DrawFrame(int index);
    void ResizeFrameToZoom();

    bool IsTimerRunning() const { return m_timers.IsTimerRunning(kTimerId); }
    int TimerPeriodMs() const { return m_timers.TimerPeriod(kTimerId); }
    bool IsPaused() const { return m_bPaused; }
    // A play-once animation that ran through its frames and stopped.
    bool HasEnded() const { return m_bEnded; }
    bool HasFrames() const;
    int SpeedQuarters() const { return m_nSpeed; }
    // "frame 3/12 · 400 ms · zoom 4× · 2× speed", with " · paused" or
    // " · stopped" after it; empty without frames.
    QString PlaybackStatusText() const;

    // Device pixels that one picture pixel covers at the current zoom, and
    // the client area (in the widget's own units) that holds the zoomed
    // picture: the picture times the zoom where the device pixel ratio is 1.
    int DevicePixelsPerPicturePixel() const;
    QSize ZoomedClientSize() const;
    QSize sizeHint() const override;

    // The child frame's client-area origin in the MDI client area, as its
    // last move notification reported it.
    int m_nFrameX = 0;
    int m_nFrameY = 0;
    int m_nZoom = 1;
    int m_nDelayTicks = 0;
    int m_nTickCount = 0;
    int m_nImageWidth = 256;
    int m_nImageHeight = 256;

signals:
    // The frame on show, the zoom, the speed or the paused state changed.
    void playbackChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void ShowFrame(int index);
    void Pause();
    void StartTimer();
    void SetSpeed(int quarters);
    int FrameDelay(int index) const;
    bool HandleZoomKey(const QKeyEvent& event);

    CZAMMultiViewDoc* m_pDocument;
    CChildFrame& m_frame;
    CWindowTimers m_timers;
    bool m_bPaused = false;
    bool m_bEnded = false;
    int m_nSpeed = kNormalSpeed;
    int m_nWheelAngle = 0;  // Ctrl+wheel turns not yet worth a zoom step
};

// A document window in the MDI client area: one view, a fixed border (its
// size follows the picture and the zoom, never a drag of its edge), and move
// notifications that tell its view where its client area now lies.
#pragma once

#include <QMdiSubWindow>

#include <functional>

class CZAMMultiView;

class CChildFrame final : public QMdiSubWindow {
    Q_OBJECT

public:
    // Decides what closing the frame means (the frame alone, or its whole
    // document); the handler calls DestroyWindow on every frame to go.
    using CloseHandler = std::function<void(CChildFrame&)>;

    CChildFrame();

    void SetView(CZAMMultiView* view);
    CZAMMultiView* GetView() const { return m_pView; }
    // Moves are reported to the active view only; the frame has none until
    // its first update begins.
    void SetActiveView(CZAMMultiView* view) { m_pActiveView = view; }
    CZAMMultiView* GetActiveView() const { return m_pActiveView; }

    void SetCloseHandler(CloseHandler handler) { m_closeHandler = std::move(handler); }

    // The move notification: the client area's origin in the MDI client area.
    void OnMove();

    // Stops the view and closes the window for good; it is deleted later.
    void DestroyWindow();
    bool IsBeingDestroyed() const { return m_bDestroying; }

protected:
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    CZAMMultiView* m_pView = nullptr;
    CZAMMultiView* m_pActiveView = nullptr;
    CloseHandler m_closeHandler;
    bool m_bDestroying = false;
    bool m_bInCloseEvent = false;
};

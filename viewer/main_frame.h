// The main window: the MDI client area with the document windows, the menus
// (one set while no document window is open, another while one is active),
// the toolbar, and the status bar with the lock-key indicators.
#pragma once

#include <QMainWindow>

#include <map>

class CChildFrame;
class CZAMMultiView;
class CZAMMultiViewApp;
class CZAMMultiViewDoc;
class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;

class CMainFrame final : public QMainWindow {
    Q_OBJECT

public:
    explicit CMainFrame(CZAMMultiViewApp& app);
    ~CMainFrame() override;

    QMdiArea& MdiClient() const { return *m_pMdiArea; }
    // The active document window, its view and its document, or null.
    CChildFrame* MDIGetActive() const;
    CZAMMultiView* GetActiveView() const;
    CZAMMultiViewDoc* GetActiveDocument() const;

    // The action of a command number (ViewerCommand), or null.
    QAction* CommandAction(int id) const;
    // True while the menus of a document window (menu 129) are shown.
    bool IsDocumentMenuShown() const { return m_bDocumentMenu; }
    QToolBar* ToolBar() const { return m_pToolBar; }
    // The status bar's panes: 0 the message pane, 1 CAP, 2 NUM, 3 SCRL.
    QLabel* StatusPane(int index) const;
    // The pane before the lock indicators that tells the active view's frame,
    // delay, zoom and speed; empty while no document window is active.
    QLabel* FramePane() const { return m_pFramePane; }

    // Brings menus, title and the Window menu's list up to date after a
    // window was opened, activated, closed, retitled or maximised.
    void OnFramesChanged();
    void UpdateRecentFileMenu();
    void UpdateKeyIndicators();
    // The Playback menu's state and the frame pane, from the active view.
    void UpdatePlaybackUi();
    // Puts frames opened together where each can be seen: overlapping by a
    // caption's height, each at its own size.
    void CascadeFrames(const QList<CChildFrame*>& frames);

    // File > Export Animation...
    void OnFileExport();
    void OnWindowNew();
    // Window > Cascade: overlapping, each window at its picture times its zoom.
    void OnWindowCascade();
    void OnWindowArrangeIcons();
    void OnWindowCloseAll();
    // "More Windows...": every window in a chooser.
    void OnWindowMore();

    // The window was asked to close while a file opened or an export ran;
    // it closes once that has stopped.
    bool IsClosePending() const { return m_bClosePending; }

    // How long the status bar says where an export went.
    static constexpr int kExportNoticeMs = 10000;

    // How many windows the Window menu lists before "More Windows...".
    static constexpr int kWindowMenuEntries = 9;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // No context menu of docks and toolbars.
    QMenu* createPopupMenu() override { return nullptr; }

private:
    QAction* MakeAction(int id, const char* name, const QString& text, const QString& statusTip);
    void CreateActions();
    void CreatePlaybackActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void ShowMenu(bool documentMenu);
    void OnUpdateFrameTitle();
    void FillWindowList(QMenu* menu);
    void PlaceInCascade(const QList<CChildFrame*>& frames);
    // Runs fn on the active view, when there is one.
    template <typename Fn>
    void WithActiveView(Fn fn);
    QList<CChildFrame*> LiveFrames() const;

    CZAMMultiViewApp& m_app;
    QMdiArea* m_pMdiArea = nullptr;
    QToolBar* m_pToolBar = nullptr;
    std::map<int, QAction*> m_actions;
    // Menu 128 (no document window) and menu 129 (a document window active).
    QList<QMenu*> m_frameMenus;
    QList<QMenu*> m_documentMenus;
    QList<QMenu*> m_fileMenus;  // the File menu of each set, with recent files
    QList<QAction*> m_recentActions;
    QMenu* m_pWindowMenu = nullptr;
    QList<QAction*> m_windowListActions;
    QLabel* m_statusPanes[4] = {};
    QLabel* m_pFramePane = nullptr;
    bool m_bDocumentMenu = false;
    bool m_bClosePending = false;
};

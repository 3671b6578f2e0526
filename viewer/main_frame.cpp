/*
 * Builds the main window and keeps its menus, title, status bar and playback commands in line with
 * the active document window. Every command is a QAction kept by identifier in m_actions; menus
 * and toolbar share these objects, so one change of state shows everywhere. Commands look up the
 * active frame, view or document when they are triggered and do nothing when there is none.
 * OnFramesChanged is the centre: it runs when the active window changes, connects the frames'
 * signals and refreshes everything that depends on them. Frames being destroyed are left out of
 * each such lookup.
 */
#include "main_frame.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QPointer>
#include <QTimer>
#include <QToolBar>

#include "child_frame.h"
#include "commands.h"
#include "doc_template.h"
#include "export_command.h"
#include "platform/app_settings.h"
#include "platform/dropped_files.h"
#include "platform/key_indicators.h"
#include "platform/window_geometry.h"
#include "platform/worker_progress.h"
#include "window_chooser_dlg.h"
#include "zam_app.h"
#include "zam_doc.h"
#include "zam_view.h"

namespace {

constexpr char kAppTitle[] = "ZAMMultiView";

// In the order of the Playback menu. UpdatePlaybackUi enables and disables all of these together,
// so a command belongs here only if it needs a view with frames.
constexpr int kPlaybackCommands[] = {ID_PLAY_PAUSE,   ID_PLAY_AGAIN,   ID_STEP_FORWARD,
                                     ID_STEP_BACK,    ID_FIRST_FRAME,  ID_LAST_FRAME,
                                     ID_SPEED_SLOWER, ID_SPEED_FASTER, ID_SPEED_NORMAL};

}  // namespace

CMainFrame::CMainFrame(CZAMMultiViewApp& app) : m_app(app)
{
    setWindowTitle(QString::fromLatin1(kAppTitle));
    setObjectName(QStringLiteral("CMainFrame"));

    m_pMdiArea = new QMdiArea(this);
    m_pMdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pMdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_pMdiArea);

    // The actions must come first: the menus and the toolbar fetch them by identifier and would
    // get null otherwise. The recent file list comes last because it is inserted into the File
    // menus that CreateMenus made.
    CreateActions();
    CreatePlaybackActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    UpdateRecentFileMenu();

    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::OnFramesChanged);
    // Installed on the application, not on this window, so that a lock key is noticed whichever
    // widget has the focus. The filter writes to the indicator panes, so it may start only after
    // CreateStatusBar.
    qApp->installEventFilter(this);
    resize(800, 600);
}

CMainFrame::~CMainFrame()
{
    qApp->removeEventFilter(this);
}

QAction* CMainFrame::MakeAction(int id, const char* name, const QString& text,
                                const QString& statusTip)
{
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setData(id);
    action->setStatusTip(statusTip);
    // An identifier used twice would leave only the later action reachable through CommandAction,
    // so each must be unique. The window is the action's parent and deletes it.
    m_actions[id] = action;
    return action;
}

QAction* CMainFrame::CommandAction(int id) const
{
    auto found = m_actions.find(id);
    // Null for an identifier without an action. The callers in the menu code do not check, so
    // MakeAction must have run for each identifier they use.
    return found == m_actions.end() ? nullptr : found->second;
}

void CMainFrame::CreateActions()
{
    QAction* open = MakeAction(ID_FILE_OPEN, "ID_FILE_OPEN", tr("&Open...\tCtrl+O"),
                               tr("Open an existing file"));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    open->setToolTip(tr("Open"));
    open->setIcon(QIcon(QStringLiteral(":/icons/open.png")));
    open->setIconVisibleInMenu(false);
    connect(open, &QAction::triggered, &m_app, &CZAMMultiViewApp::OnFileOpen);

    connect(MakeAction(ID_FILE_CLOSE, "ID_FILE_CLOSE", tr("&Close"), tr("Close the active file")),
            &QAction::triggered, this, [this] {
                if (CZAMMultiViewDoc* doc = GetActiveDocument())
                    m_app.Template().CloseDocument(*doc);
            });

    // Ctrl+S is an accelerator without a menu item; the save request writes nothing.
    QAction* save = MakeAction(ID_FILE_SAVE, "ID_FILE_SAVE", tr("&Save"), QString());
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // A shortcut works only while its action belongs to a widget. Save is in no menu, so without
    // this Ctrl+S would do nothing; Open is added as well, which keeps Ctrl+O independent of the
    // menus on show.
    addAction(save);
    connect(save, &QAction::triggered, &m_app, &CZAMMultiViewApp::OnFileSave);
    addAction(open);

    QAction* exportAnimation =
        MakeAction(ID_FILE_EXPORT, "ID_FILE_EXPORT", tr("&Export Animation...\tCtrl+E"),
                   tr("Write the animation as GIF, APNG, WebP, PNG frames or a sprite sheet"));
    // Not added to the window, unlike Open: the key works through the File menu that holds the
    // item, so only while the document menus are on the menu bar.
    exportAnimation->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(exportAnimation, &QAction::triggered, this, &CMainFrame::OnFileExport);

    connect(MakeAction(ID_ZAM_INFO, "ID_ZAM_INFO", tr("ZAM Information"),
                       tr("Show the properties of the animation")),
            &QAction::triggered, this, [this] {
                if (CZAMMultiView* view = GetActiveView())
                    view->OnZamInformation();
            });
    connect(MakeAction(ID_APP_EXIT, "ID_APP_EXIT", tr("E&xit"), tr("Quit the application")),
            &QAction::triggered, this, &QWidget::close);
    // Ctrl+Q quits too; the Exit item keeps its own text.
    QAction* quit = MakeAction(ID_APP_QUIT, "ID_APP_QUIT", tr("Quit"), QString());
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    addAction(quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);

    // The text after the tab is only shown in the menu. No shortcut is set on this action or on
    // Zoom Out, so the hint binds no key.
    connect(MakeAction(ID_ZOOM_IN, "ID_ZOOM_IN", tr("Zoom In\t(+)"), tr("Enlarge the picture")),
            &QAction::triggered, this, [this] {
                if (CZAMMultiView* view = GetActiveView())
                    view->OnZoomIn();
            });
    connect(MakeAction(ID_ZOOM_OUT, "ID_ZOOM_OUT", tr("Zoom Out\t(-)"), tr("Reduce the picture")),
            &QAction::triggered, this, [this] {
                if (CZAMMultiView* view = GetActiveView())
                    view->OnZoomOut();
            });

    QAction* toolbar = MakeAction(ID_VIEW_TOOLBAR, "ID_VIEW_TOOLBAR", tr("&Toolbar"),
                                  tr("Show or hide the toolbar"));
    toolbar->setCheckable(true);
    // Checked before the signal is connected. The handler uses m_pToolBar, which CreateToolBar
    // makes only later, so the other order would call it too early.
    toolbar->setChecked(true);
    connect(toolbar, &QAction::toggled, this, [this](bool on) { m_pToolBar->setVisible(on); });
    QAction* status = MakeAction(ID_VIEW_STATUS_BAR, "ID_VIEW_STATUS_BAR", tr("&Status Bar"),
                                 tr("Show or hide the status bar"));
    status->setCheckable(true);
    status->setChecked(true);
    connect(status, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });

    connect(MakeAction(ID_WINDOW_NEW, "ID_WINDOW_NEW", tr("&New Window"),
                       tr("Open another window on the active file")),
            &QAction::triggered, this, &CMainFrame::OnWindowNew);
    connect(MakeAction(ID_WINDOW_CASCADE, "ID_WINDOW_CASCADE", tr("&Cascade"),
                       tr("Arrange the windows so that they overlap")),
            &QAction::triggered, this, &CMainFrame::OnWindowCascade);
    connect(MakeAction(ID_WINDOW_TILE_HORZ, "ID_WINDOW_TILE_HORZ", tr("&Tile"),
                       tr("Arrange the windows side by side")),
            &QAction::triggered, m_pMdiArea, &QMdiArea::tileSubWindows);
    connect(MakeAction(ID_WINDOW_ARRANGE, "ID_WINDOW_ARRANGE", tr("&Arrange Icons"),
                       tr("Arrange the minimised windows along the bottom")),
            &QAction::triggered, this, &CMainFrame::OnWindowArrangeIcons);
    connect(MakeAction(ID_WINDOW_CLOSE_ALL, "ID_WINDOW_CLOSE_ALL", tr("Close All"),
                       tr("Close every file")),
            &QAction::triggered, this, &CMainFrame::OnWindowCloseAll);

    connect(MakeAction(ID_WINDOW_MORE, "ID_WINDOW_MORE", tr("&More Windows..."),
                       tr("Choose among all the open windows")),
            &QAction::triggered, this, &CMainFrame::OnWindowMore);

    // Ctrl+C (and Ctrl+Insert) of the accelerator table, now with a handler.
    QAction* copy = MakeAction(ID_EDIT_COPY, "ID_EDIT_COPY", tr("&Copy Frame"),
                               tr("Copy the frame on show, at its zoom, to the clipboard"));
    copy->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    addAction(copy);
    connect(copy, &QAction::triggered, this, [this] {
        WithActiveView([](CZAMMultiView& view) {
            // A null image leaves the clipboard as it was, instead of emptying it.
            const QImage frame = view.CurrentFrameImage();
            if (!frame.isNull())
                QGuiApplication::clipboard()->setImage(frame);
        });
    });

    connect(MakeAction(ID_APP_ABOUT, "ID_APP_ABOUT", tr("&About ZAMMultiView..."),
                       tr("Show the program's name and version")),
            &QAction::triggered, &m_app, &CZAMMultiViewApp::OnAppAbout);
}

template <typename Fn>
void CMainFrame::WithActiveView(Fn fn)
{
    // The view is looked up when the command runs, not when the action is made, so one action
    // serves whichever window is active then. Without an active window fn is not called.
    if (CZAMMultiView* view = GetActiveView())
        fn(*view);
}

void CMainFrame::CreatePlaybackActions()
{
    struct Command {
        int id;
        const char* name;
        QString text;
        QString tip;
        QList<QKeySequence> keys;
        // A member function of the view, not bound to any object; the connection below applies it
        // to the view that is active at that moment.
        void (CZAMMultiView::*handler)();
    };
    const Command commands[] = {
        {ID_PLAY_PAUSE, "ID_PLAY_PAUSE", tr("&Pause"), tr("Pause or resume the animation"),
         {Qt::Key_Space}, &CZAMMultiView::OnPlayPause},
        {ID_PLAY_AGAIN, "ID_PLAY_AGAIN", tr("Play &Again"), tr("Play the animation from its start"),
         {}, &CZAMMultiView::OnPlayAgain},
        {ID_STEP_FORWARD, "ID_STEP_FORWARD", tr("Step &Forward"), tr("Pause and show the next frame"),
         {Qt::Key_Right, Qt::Key_Period}, &CZAMMultiView::OnStepForward},
        {ID_STEP_BACK, "ID_STEP_BACK", tr("Step &Back"), tr("Pause and show the previous frame"),
         {Qt::Key_Left, Qt::Key_Comma}, &CZAMMultiView::OnStepBack},
        {ID_FIRST_FRAME, "ID_FIRST_FRAME", tr("F&irst Frame"), tr("Show the first frame"),
         {Qt::Key_Home}, &CZAMMultiView::OnFirstFrame},
        {ID_LAST_FRAME, "ID_LAST_FRAME", tr("&Last Frame"), tr("Show the last frame"),
         {Qt::Key_End}, &CZAMMultiView::OnLastFrame},
        {ID_SPEED_SLOWER, "ID_SPEED_SLOWER", tr("&Slower"), tr("Play at half the speed (down to a quarter)"),
         {Qt::Key_BracketLeft}, &CZAMMultiView::OnSpeedSlower},
        {ID_SPEED_FASTER, "ID_SPEED_FASTER", tr("Fas&ter"), tr("Play at twice the speed (up to four times)"),
         {Qt::Key_BracketRight}, &CZAMMultiView::OnSpeedFaster},
        {ID_SPEED_NORMAL, "ID_SPEED_NORMAL", tr("&Normal Speed"), tr("Play at the file's own speed"),
         {Qt::Key_Backslash}, &CZAMMultiView::OnSpeedNormal},
    };
    for (const Command& command : commands) {
        QAction* action = MakeAction(command.id, command.name, command.text, command.tip);
        action->setShortcuts(command.keys);
        // The keys work wherever the main window has the focus, menus shown or not.
        addAction(action);
        // The handler is copied into the lambda because the commands table is local: a reference
        // to it would be dead by the first key press.
        connect(action, &QAction::triggered, this,
                [this, handler = command.handler] { WithActiveView([handler](CZAMMultiView& view) {
                    (view.*handler)();
                }); });
    }
    // Triggering a checkable action flips its mark by itself. UpdatePlaybackUi sets the mark from
    // the view's real state, so the two do not drift apart.
    CommandAction(ID_PLAY_PAUSE)->setCheckable(true);
}

void CMainFrame::CreateMenus()
{
    // Each of the two File menus gets its own disabled item, which marks the place for the recent
    // files. UpdateRecentFileMenu finds it by its object name, so the name must be the same there.
    auto recentPlaceholder = [this](QMenu* file) {
        QAction* placeholder = file->addAction(tr("Recent File"));
        placeholder->setObjectName(QStringLiteral("ID_FILE_MRU_FILE1"));
        placeholder->setData(static_cast<int>(ID_FILE_MRU_FILE1));
        placeholder->setEnabled(false);
        m_fileMenus.append(file);
    };
    // Called once for each menu set, because the sets need separate menus. The actions inside are
    // shared, so hiding the toolbar unchecks the item in both.
    auto viewMenu = [this] {
        auto* view = new QMenu(tr("&View"), this);
        view->addAction(CommandAction(ID_VIEW_TOOLBAR));
        view->addAction(CommandAction(ID_VIEW_STATUS_BAR));
        return view;
    };
    auto helpMenu = [this] {
        auto* help = new QMenu(tr("&Help"), this);
        help->addAction(CommandAction(ID_APP_ABOUT));
        return help;
    };

    // Menu 128: no document window open.
    auto* file = new QMenu(tr("&File"), this);
    file->addAction(CommandAction(ID_FILE_OPEN));
    file->addSeparator();
    recentPlaceholder(file);
    file->addSeparator();
    file->addAction(CommandAction(ID_APP_EXIT));
    m_frameMenus = {file, viewMenu(), helpMenu()};

    // Menu 129: a document window active.
    file = new QMenu(tr("&File"), this);
    file->addAction(CommandAction(ID_FILE_OPEN));
    file->addAction(CommandAction(ID_FILE_CLOSE));
    file->addSeparator();
    file->addAction(CommandAction(ID_ZAM_INFO));
    file->addAction(CommandAction(ID_FILE_EXPORT));
    file->addSeparator();
    recentPlaceholder(file);
    file->addSeparator();
    file->addAction(CommandAction(ID_APP_EXIT));
    auto* zoom = new QMenu(tr("&Zoom"), this);
    zoom->addAction(CommandAction(ID_ZOOM_IN));
    zoom->addAction(CommandAction(ID_ZOOM_OUT));
    auto* edit = new QMenu(tr("&Edit"), this);
    edit->addAction(CommandAction(ID_EDIT_COPY));
    auto* playback = new QMenu(tr("&Playback"), this);
    for (int id : kPlaybackCommands) {
        playback->addAction(CommandAction(id));
        // A separator follows the two play commands and the four frame commands, leaving the
        // speeds as the last group.
        if (id == ID_PLAY_AGAIN || id == ID_LAST_FRAME)
            playback->addSeparator();
    }
    m_pWindowMenu = new QMenu(tr("&Window"), this);
    m_pWindowMenu->addAction(CommandAction(ID_WINDOW_NEW));
    m_pWindowMenu->addAction(CommandAction(ID_WINDOW_CASCADE));
    m_pWindowMenu->addAction(CommandAction(ID_WINDOW_TILE_HORZ));
    m_pWindowMenu->addAction(CommandAction(ID_WINDOW_ARRANGE));
    m_pWindowMenu->addAction(CommandAction(ID_WINDOW_CLOSE_ALL));
    // The open windows follow, as the MDI client lists them.
    connect(m_pWindowMenu, &QMenu::aboutToShow, this, [this] { FillWindowList(m_pWindowMenu); });
    m_documentMenus = {file, edit, zoom, playback, viewMenu(), m_pWindowMenu, helpMenu()};

    // The window starts without documents. The menu bar is still empty here, which is why ShowMenu
    // does its work even though the kind of menu may not have changed.
    ShowMenu(false);
}

void CMainFrame::ShowMenu(bool documentMenu)
{
    // OnFramesChanged calls this on each activation; rebuilding the bar is skipped when the right
    // set is already there. An empty bar is the first call and has to be filled.
    if (!menuBar()->actions().isEmpty() && documentMenu == m_bDocumentMenu)
        return;
    m_bDocumentMenu = documentMenu;
    // Only takes the menus off the bar. They belong to the window and survive, so either set can
    // be put back later.
    menuBar()->clear();
    for (QMenu* menu : documentMenu ? m_documentMenus : m_frameMenus)
        menuBar()->addMenu(menu);
}

void CMainFrame::CreateToolBar()
{
    m_pToolBar = new QToolBar(tr("Toolbar"), this);
    m_pToolBar->setObjectName(QStringLiteral("ToolBar128"));
    m_pToolBar->setIconSize(QSize(16, 15));
    m_pToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_pToolBar->setMovable(true);
    m_pToolBar->setFloatable(true);
    m_pToolBar->addAction(CommandAction(ID_FILE_OPEN));
    addToolBar(Qt::TopToolBarArea, m_pToolBar);
}

void CMainFrame::CreateStatusBar()
{
    // Pane 0 is the message text and takes the spare width; panes 1 to 3 are the key indicators.
    // The frame pane sits between them on screen but is kept outside the array, so it does not
    // shift these indices.
    m_statusPanes[0] = new QLabel(tr("Ready"), this);
    statusBar()->addWidget(m_statusPanes[0], 1);
    m_pFramePane = new QLabel(this);
    m_pFramePane->setObjectName(QStringLiteral("FramePane"));
    statusBar()->addPermanentWidget(m_pFramePane);
    const char* indicators[] = {"CAP", "NUM", "SCRL"};
    for (int i = 1; i <= 3; ++i) {
        auto* pane = new QLabel(this);
        // The object name is also the indicator's text: UpdateKeyIndicators reads it back to show
        // it. Renaming a pane would change what the user sees.
        pane->setObjectName(QString::fromLatin1(indicators[i - 1]));
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setAlignment(Qt::AlignCenter);
        // Wide enough for its text whether the key is on or off.
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(
                                  QString::fromLatin1(indicators[i - 1])) + 8);
        statusBar()->addPermanentWidget(pane);
        m_statusPanes[i] = pane;
    }
    UpdateKeyIndicators();
}

QLabel* CMainFrame::StatusPane(int index) const
{
    return index >= 0 && index < 4 ? m_statusPanes[index] : nullptr;
}

void CMainFrame::UpdateKeyIndicators()
{
    // An indicator shows its text while its lock is on, nothing while it is off.
    const KeyIndicators keys = QueryKeyIndicators();
    // In the order of the panes, CAP, NUM, SCRL, with pane i taking entry i - 1. With only Num
    // Lock on, pane 2 shows "NUM" and panes 1 and 3 are empty.
    const bool on[] = {keys.capsLock, keys.numLock, keys.scrollLock};
    for (int i = 1; i <= 3; ++i)
        m_statusPanes[i]->setText(on[i - 1] ? m_statusPanes[i]->objectName() : QString());
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyRelease:
    // A lock may have been switched while another application had the keyboard, and no key event
    // arrives here for that; the state is read again on return.
    case QEvent::ApplicationActivate:
        UpdateKeyIndicators();
        break;
    default:
        break;
    }
    // The event is only observed and goes on to its receiver; returning true here would swallow
    // keys for the whole application.
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::UpdateRecentFileMenu()
{
    // Deleting an action also removes it from the menu it was in, so the old entries need no
    // separate removal.
    for (QAction* action : std::as_const(m_recentActions))
        delete action;
    m_recentActions.clear();

    const CRecentFileList& list = m_app.RecentFiles();
    const QString currentDir = QDir::currentPath();
    for (QMenu* file : std::as_const(m_fileMenus)) {
        QAction* placeholder = nullptr;
        for (QAction* action : file->actions()) {
            if (action->objectName() == QLatin1String("ID_FILE_MRU_FILE1"))
                placeholder = action;
        }
        for (int i = 0; i < list.Files().size(); ++i) {
            // An entry remembers its position in the list, not its path: the third one carries
            // ID_FILE_MRU_FILE1 + 2 and opens file 2. After any change to the list this function
            // must run again, or an entry would open a different file from the one it names.
            auto* entry = new QAction(list.MenuText(i, currentDir), file);
            entry->setData(static_cast<int>(ID_FILE_MRU_FILE1) + i);
            entry->setStatusTip(tr("Open this file"));
            connect(entry, &QAction::triggered, &m_app, [this, i] { m_app.OnOpenRecentFile(i); });
            // Inserting each entry before the placeholder keeps them in list order and at the
            // right place in the menu.
            file->insertAction(placeholder, entry);
            m_recentActions.append(entry);
        }
        // The greyed "Recent File" stands in for an empty list.
        placeholder->setVisible(list.Files().isEmpty());
    }
}

CChildFrame* CMainFrame::MDIGetActive() const
{
    // currentSubWindow still answers while a dialog or another application has the focus, when
    // activeSubWindow may be null. A window that is not a CChildFrame, or one already being
    // destroyed, counts as none.
    auto* frame = qobject_cast<CChildFrame*>(m_pMdiArea->currentSubWindow());
    return frame && !frame->IsBeingDestroyed() ? frame : nullptr;
}

CZAMMultiView* CMainFrame::GetActiveView() const
{
    CChildFrame* frame = MDIGetActive();
    return frame ? frame->GetView() : nullptr;
}

CZAMMultiViewDoc* CMainFrame::GetActiveDocument() const
{
    CChildFrame* frame = MDIGetActive();
    return frame ? m_app.Template().DocumentOf(*frame) : nullptr;
}

void CMainFrame::OnFramesChanged()
{
    QList<CChildFrame*> live;
    // Stacking order runs from the bottom to the top, so the last live frame is the topmost one
    // left; it is the one activated below when no window is active.
    for (QMdiSubWindow* window : m_pMdiArea->subWindowList(QMdiArea::StackingOrder)) {
        auto* frame = qobject_cast<CChildFrame*>(window);
        if (!frame || frame->IsBeingDestroyed())
            continue;
        live.append(frame);
        // This function runs again and again over the same frames. Unique connections keep a
        // repeat from adding a second one, which would make each signal call its slot several
        // times.
        connect(frame, &QMdiSubWindow::windowStateChanged, this, &CMainFrame::OnUpdateFrameTitle,
                Qt::UniqueConnection);
        connect(frame, &QWidget::windowTitleChanged, this, &CMainFrame::OnUpdateFrameTitle,
                Qt::UniqueConnection);
        if (CZAMMultiView* view = frame->GetView())
            connect(view, &CZAMMultiView::playbackChanged, this, &CMainFrame::UpdatePlaybackUi,
                    Qt::UniqueConnection);
    }
    // Closing the active window activates the one below it.
    if (!MDIGetActive() && !live.isEmpty())
        m_pMdiArea->setActiveSubWindow(live.last());
    // After the activation above, so that the menus, the title and the playback commands all
    // follow the window that ends up active.
    ShowMenu(MDIGetActive() != nullptr);
    OnUpdateFrameTitle();
    UpdatePlaybackUi();
}

void CMainFrame::UpdatePlaybackUi()
{
    CZAMMultiView* view = GetActiveView();
    // True when there are frames to play, also while the animation is paused; the paused state
    // only sets the check mark.
    const bool playing = view && view->HasFrames();
    for (int id : kPlaybackCommands)
        CommandAction(id)->setEnabled(playing);
    // setChecked emits toggled but not triggered, so updating the mark does not call OnPlayPause
    // and change the playback.
    CommandAction(ID_PLAY_PAUSE)->setChecked(playing && view->IsPaused());
    m_pFramePane->setText(view ? view->PlaybackStatusText() : QString());
}

void CMainFrame::CascadeFrames(const QList<CChildFrame*>& frames)
{
    // The placing runs later, from the event loop, and a frame may be deleted before that. A
    // QPointer turns null then, where a plain pointer would dangle.
    QList<QPointer<CChildFrame>> guarded(frames.begin(), frames.end());
    // Once the main window is up and its client area has its size: files of
    // the command line open before it is shown.
    QTimer::singleShot(0, this, [this, guarded] {
        QList<CChildFrame*> live;
        for (CChildFrame* frame : guarded) {
            if (frame && !frame->IsBeingDestroyed())
                live.append(frame);
        }
        PlaceInCascade(live);
    });
}

void CMainFrame::OnWindowCascade()
{
    // The window on top stays on top, at the end of the cascade.
    QList<CChildFrame*> frames;
    for (QMdiSubWindow* window : m_pMdiArea->subWindowList(QMdiArea::StackingOrder)) {
        auto* frame = qobject_cast<CChildFrame*>(window);
        if (frame && !frame->IsBeingDestroyed() && frame->isVisible())
            frames.append(frame);
    }
    PlaceInCascade(frames);
}

void CMainFrame::PlaceInCascade(const QList<CChildFrame*>& frames)
{
    // Each next frame a caption lower and to the right, at the size of its
    // picture and zoom (the MDI client's own cascade would widen small ones
    // to their caption's buttons); a column that would leave the client area
    // starts again at the top, further right.
    const int step = CZAMMultiView::kFrameOffsetY;
    const QSize area = m_pMdiArea->viewport()->size();
    // With a step of 20, an area 300 high and frames 150 high, the frames stand at y = 0, 20, up
    // to 140. The next would end at 160 + 150 = 310, so the cascade starts again at (20, 0). A
    // frame too tall for the area still stands at the top, since only a position below the top can
    // wrap.
    int column = 0;
    QPoint at(0, 0);
    for (CChildFrame* frame : frames) {
        // Restored first, because the sizes taken below would otherwise be those of the maximised
        // or minimised window.
        if (frame->isMaximized() || frame->isMinimized())
            frame->showNormal();
        // Window size less client size is the border and caption, to which the zoomed picture is
        // added. A window of 220 x 180 with a client area of 200 x 150 and a picture of 320 x 240
        // becomes 340 x 270. A view without frames keeps its size.
        QSize size = WindowRect(*frame).size();
        if (CZAMMultiView* view = frame->GetView(); view && view->HasFrames())
            size = view->ZoomedClientSize() + size - ClientRect(*frame).size();
        if (at.y() > 0 && at.y() + size.height() > area.height()) {
            column += step;
            at = QPoint(column, 0);
        }
        frame->setGeometry(QRect(at, size));
        at += QPoint(step, step);
    }
}

void CMainFrame::OnUpdateFrameTitle()
{
    // While the active window is maximised the MDI client adds its title in
    // brackets itself.
    QString title = QString::fromLatin1(kAppTitle);
    CChildFrame* active = MDIGetActive();
    CZAMMultiViewDoc* doc = GetActiveDocument();
    // Without an active document, or with a maximised one, the application's name stands alone;
    // adding the document here as well would show it twice when maximised.
    if (active && doc && !active->isMaximized())
        title += QStringLiteral(" - ") + QString::fromStdString(doc->GetTitle());
    setWindowTitle(title);
}

QList<CChildFrame*> CMainFrame::LiveFrames() const
{
    // Creation order does not change when another window is activated, so a window keeps its
    // number in the Window menu until an earlier one closes.
    QList<CChildFrame*> frames;
    for (QMdiSubWindow* window : m_pMdiArea->subWindowList(QMdiArea::CreationOrder)) {
        auto* frame = qobject_cast<CChildFrame*>(window);
        if (frame && !frame->IsBeingDestroyed())
            frames.append(frame);
    }
    return frames;
}

void CMainFrame::FillWindowList(QMenu* menu)
{
    // The window entries and their separator are made anew each time and can be deleted. "More
    // Windows..." is a shared action of the main window, so it is only taken out of the menu.
    for (QAction* action : std::as_const(m_windowListActions))
        delete action;
    m_windowListActions.clear();
    menu->removeAction(CommandAction(ID_WINDOW_MORE));

    CChildFrame* active = MDIGetActive();
    QList<CChildFrame*> listed = LiveFrames();
    // If kWindowMenuEntries is 9 and the eleventh of 12 windows is active, the first eight stay
    // and the active one takes the ninth place. With no active window indexOf gives -1, which
    // counts as listed, and nothing is replaced.
    const bool more = listed.size() > kWindowMenuEntries;
    if (more) {
        // The first nine, with the active window always among them.
        const bool activeListed = listed.indexOf(active) < kWindowMenuEntries;
        listed = listed.mid(0, kWindowMenuEntries);
        if (active && !activeListed)
            listed.last() = active;
    }
    int number = 0;
    for (CChildFrame* frame : std::as_const(listed)) {
        // The separator is made with the first entry, so an empty list leaves no stray line at the
        // end of the menu. It is recorded with the entries in order to be deleted with them.
        if (number == 0)
            m_windowListActions.append(menu->addSeparator());
        ++number;
        QString title = frame->windowTitle();
        // A single ampersand would be taken as a mnemonic: "A&B" has to be given as "A&&B" to be
        // shown as written. The one added below underlines the number.
        title.replace('&', QStringLiteral("&&"));
        QAction* entry = menu->addAction(QStringLiteral("&%1 %2").arg(number).arg(title));
        // Only the active window carries a check mark.
        entry->setCheckable(frame == active);
        entry->setChecked(frame == active);
        connect(entry, &QAction::triggered, this,
                [this, frame] { m_pMdiArea->setActiveSubWindow(frame); });
        m_windowListActions.append(entry);
    }
    if (more)
        menu->addAction(CommandAction(ID_WINDOW_MORE));
}

void CMainFrame::OnWindowMore()
{
    // The chooser returns a position, so the titles and this list must keep the same order and
    // length. The list is taken once, before the dialog, and the chosen frame is then checked
    // against the frames still alive.
    const QList<CChildFrame*> frames = LiveFrames();
    QStringList titles;
    for (CChildFrame* frame : frames)
        titles.append(frame->windowTitle());
    CWindowChooserDlg chooser(titles, static_cast<int>(frames.indexOf(MDIGetActive())), this);
    if (chooser.exec() != QDialog::Accepted)
        return;
    const int chosen = chooser.Chosen();
    // A window may have closed while the chooser was up.
    if (chosen >= 0 && chosen < frames.size() && LiveFrames().contains(frames[chosen]))
        m_pMdiArea->setActiveSubWindow(frames[chosen]);
}

void CMainFrame::OnFileExport()
{
    CZAMMultiView* view = GetActiveView();
    CZAMMultiViewDoc* doc = GetActiveDocument();
    // A worker may be busy with an open or another export while the menus still react; a second
    // one is not started then. Without frames there is nothing to write.
    if (!view || !doc || !view->HasFrames() || CWorkerProgress::Running())
        return;
    const CExportOutcome outcome = ExportAnimation(*this, *doc, m_app.Template().PathName(*doc), view->m_nZoom);
    // Cancelled, refused or failed: any message has been shown by then, and the status bar is left
    // alone.
    if (!outcome.written)
        return;
    QString text = tr("Exported to %1").arg(QDir::toNativeSeparators(outcome.output));
    // Each warning follows in its own brackets, so two of them read "Exported to x.gif (first)
    // (second)".
    for (const QString& warning : outcome.warnings)
        text += QStringLiteral(" (") + warning + QStringLiteral(")");
    statusBar()->showMessage(text, kExportNoticeMs);
}

void CMainFrame::OnWindowNew()
{
    if (CZAMMultiViewDoc* doc = GetActiveDocument())
        m_app.Template().CreateNewWindow(*doc);
}

void CMainFrame::OnWindowArrangeIcons()
{
    // Minimised windows in a row along the bottom, left to right, wrapping upwards.
    const QRect area = m_pMdiArea->viewport()->rect();
    int x = 0;
    // QRect::bottom() is the last row inside the area, one less than its height; with 1 added,
    // bottom less the window's height puts the window exactly on the lower edge.
    int bottom = area.bottom() + 1;
    int rowHeight = 0;
    for (QMdiSubWindow* window : m_pMdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (!window->isMinimized() || !window->isVisible())
            continue;
        const QSize size = window->size();
        // In an area 500 wide, windows 160 wide stand at 0, 160 and 320; a fourth would end at
        // 640, so it starts a new row at 0, raised by the tallest window of the row below. A
        // window wider than the area still gets its place, as x is 0 then.
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            bottom -= rowHeight;
            rowHeight = 0;
        }
        window->move(x, bottom - size.height());
        x += size.width();
        rowHeight = std::max(rowHeight, size.height());
    }
}

void CMainFrame::OnWindowCloseAll()
{
    m_app.CloseAllDocuments();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // In the middle of an open or an export, that is cancelled first; the
    // window closes once it has stopped.
    if (CWorkerProgress* running = CWorkerProgress::Running()) {
        // The event is refused now and close() is called again when the worker is idle. That call
        // comes back here, finds nothing running and goes on below, where the flag is cleared.
        // Closing documents at once could take them away while the cancelled work still winds
        // down.
        m_bClosePending = true;
        running->Cancel();
        CWorkerProgress::WhenIdle(this, [this] { close(); });
        event->ignore();
        return;
    }
    m_bClosePending = false;
    m_app.CloseAllDocuments();
    m_app.SaveStdProfileSettings();
    QMainWindow::closeEvent(event);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag not accepted here brings no drop event, so the pointer shows at once that other
    // content is refused.
    if (HasDroppedFiles(event->mimeData()))
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    const QStringList files = DroppedFiles(event->mimeData());
    // Nothing usable was dropped: the event stays unaccepted and the window is not brought
    // forward.
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    // The application the files were dragged from still has the focus; the window asks for it, so
    // that keys go to the animations just opened.
    activateWindow();
    m_app.OpenDocumentFiles(files);
}

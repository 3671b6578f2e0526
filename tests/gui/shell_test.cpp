// The application shell: start-up, menus, opening by every road, windows,
// closing, saving that writes nothing, and what a broken file leaves behind.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <sys/stat.h>

#include <tuple>

#include "child_frame.h"
#include "doc_template.h"
#include "gui_support.h"
#include "main_frame.h"
#include "platform/message_box_sink.h"
#include "platform/message_box_sink.h"
#include "platform/window_geometry.h"
#include "zam_app.h"
#include "zam_doc.h"
#include "zam_view.h"

namespace {

using guitest::FlushEvents;
using guitest::QPath;
using guitest::RandomPicture;
using guitest::V1Animation;

// The menu bar as text: "&File[&Open...\tCtrl+O|-|Recent File|-|E&xit] ...".
QString MenuBarText(QMenuBar& bar)
{
    QStringList menus;
    for (QAction* menuAction : bar.actions()) {
        QStringList items;
        for (QAction* item : menuAction->menu()->actions()) {
            if (!item->isVisible())
                continue;
            // Hidden items were skipped above, so the text holds what a user would see, in order
            // and with access keys and shortcuts.
            items.append(item->isSeparator() ? QStringLiteral("-") : item->text());
        }
        menus.append(menuAction->text() + '[' + items.join('|') + ']');
    }
    return menus.join(' ');
}

class ShellTest : public testing::Test, public guitest::ViewerTest {
protected:
    // Two different frames, measured in blocks of 8 pixels: the default 4 by 2 blocks give a
    // picture of 32 by 16.
    std::filesystem::path Animation(const std::string& name, int blocksWide = 4, int blocksHigh = 2)
    {
        return Put(name, V1Animation({RandomPicture(blocksWide, blocksHigh, 1),
                                      RandomPicture(blocksWide, blocksHigh, 2)}, 3));
    }

    CMainFrame& Main() const { return App().MainFrame(); }
};

TEST_F(ShellTest, StartsWithoutADocumentWindowAndTheFramesMenus)
{
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Frames().empty());
    EXPECT_EQ(App().Template().DocumentCount(), 0);
    EXPECT_FALSE(Main().IsDocumentMenuShown());
    // With nothing opened yet the list of recent files is a single "Recent File" entry, and the
    // menus that need a document are absent.
    EXPECT_EQ(MenuBarText(*Main().menuBar()),
              "&File[&Open...\tCtrl+O|-|Recent File|-|E&xit] "
              "&View[&Toolbar|&Status Bar] &Help[&About ZAMMultiView...]");
    EXPECT_EQ(Main().windowTitle(), "ZAMMultiView");
    EXPECT_EQ(Main().StatusPane(0)->text(), "Ready");
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(ShellTest, EachSampleOpensFromTheCommandLineSizedToItsFirstFrame)
{
    const std::filesystem::path samples(ZAM_SAMPLES_DIR);
    int opened = 0;
    for (const auto& entry : std::filesystem::directory_iterator(samples)) {
        if (entry.path().extension() != ".zam")
            continue;
        // A viewer of its own for each sample, so that every file is tried as the only one on a
        // fresh command line.
        guitest::ViewerTest run;
        ASSERT_TRUE(run.Start({QPath(entry.path())})) << entry.path();
        ASSERT_EQ(run.Frames().size(), 1u) << entry.path();
        const CZAMMultiViewDoc& doc = run.ActiveDocument();
        // A new window opens at zoom 1, so its client area is exactly the picture's size.
        EXPECT_EQ(ClientRect(*run.Frames().front()).size(), QSize(doc.m_nWidth, doc.m_nHeight));
        EXPECT_EQ(run.App().MainFrame().windowTitle(),
                  "ZAMMultiView - " + QString::fromStdString(entry.path().filename().string()));
        EXPECT_TRUE(run.messages.Messages().empty());
        ++opened;
    }
    // Without this the test would pass on a directory that holds no samples at all.
    EXPECT_GE(opened, 1) << "no .zam file in " << samples;
}

TEST_F(ShellTest, ADocumentWindowShowsTheDocumentMenus)
{
    ASSERT_TRUE(Start({QPath(Animation("a.zam"))}));
    EXPECT_TRUE(Main().IsDocumentMenuShown());
    // The entry's text depends on the test's directory and the current one, so the list itself is
    // asked for it.
    const QString recent = App().RecentFiles().MenuText(0, QDir::currentPath());
    EXPECT_EQ(MenuBarText(*Main().menuBar()),
              "&File[&Open...\tCtrl+O|&Close|-|ZAM Information|&Export Animation...\tCtrl+E|-|" + recent +
              "|-|E&xit] "
              "&Edit[&Copy Frame] &Zoom[Zoom In\t(+)|Zoom Out\t(-)] "
              "&Playback[&Pause|Play &Again|-|Step &Forward|Step &Back|F&irst Frame|&Last Frame|-|"
              "&Slower|Fas&ter|&Normal Speed] "
              "&View[&Toolbar|&Status Bar] "
              "&Window[&New Window|&Cascade|&Tile|&Arrange Icons|Close All] "
              "&Help[&About ZAMMultiView...]");
    // Closing the only window must also bring back the menus for no document, not just remove the
    // window.
    Main().CommandAction(57602)->trigger();  // File > Close
    FlushEvents();
    EXPECT_TRUE(Frames().empty());
    EXPECT_FALSE(Main().IsDocumentMenuShown());
}

TEST_F(ShellTest, EveryNamedFileOpensAndABrokenOneLeavesOnlyItsMessage)
{
    const auto good = Animation("good.zam");
    const auto broken = Put("broken.zam", {'N', 'O', 'T', 'Z', 'A', 'M', 0, 0});
    // One file that opens is enough for the start to succeed, even with a broken one before it and
    // a missing one after it.
    ASSERT_TRUE(Start({QPath(broken), QPath(good), QPath(dir / "missing.zam")}));
    EXPECT_EQ(Frames().size(), 1u);
    EXPECT_EQ(App().Template().DocumentCount(), 1);
    // In the order in which the files were named, with nothing for the one that opened.
    EXPECT_EQ(messages.Messages(),
              (std::vector<std::string>{"ZAM Decoding fail!", "File open error!"}));
    // Both in one showing, each naming its file.
    EXPECT_EQ(messages.Files(), (std::vector<std::string>{"broken.zam", "missing.zam"}));
    EXPECT_EQ(messages.Showings(), 1);
    // Only what opened is remembered.
    EXPECT_EQ(App().RecentFiles().Files(), QStringList{QPath(good)});
}

TEST_F(ShellTest, AFileThatDoesNotOpenEndsAStartThatNamesOnlyIt)
{
    const auto broken = Put("broken.zam", {'Z', 'A', 'M'});
    // With no other file to show, the start itself reports failure, unlike a start without any
    // file, which succeeds.
    EXPECT_FALSE(Start({QPath(broken)}));
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{"ZAM Decoding fail!"});
}

TEST_F(ShellTest, AFrameThatFailsToDecodeLeavesNoWindow)
{
    ASSERT_TRUE(Start());
    frontEnd.frameCount = 3;
    frontEnd.failingFrame = 2;
    App().Template().SetFrontEnd(&frontEnd);
    const auto path = Put("bad-frame.zam", {'Z', 'A', 'M', 0x08, 0, 0, 0, 0});
    // The front end accepts the file and fails only at a frame, so whatever the open had set up by
    // then has to be taken down again.
    EXPECT_EQ(App().OpenDocumentFile(QPath(path)), nullptr);
    FlushEvents();
    EXPECT_TRUE(Frames().empty());
    // Asked of the MDI area as well, where a window could linger without being among Frames().
    EXPECT_TRUE(Main().MdiClient().subWindowList().isEmpty());
    EXPECT_EQ(App().Template().DocumentCount(), 0);
    // A failure in a frame has a text of its own, ending in a line break; a file refused at its
    // start gives "ZAM Decoding fail!".
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{"ZAM Decoding fail\n"});
    EXPECT_FALSE(Main().IsDocumentMenuShown());
    EXPECT_TRUE(App().RecentFiles().Files().isEmpty());
}

// The box keeps its fixed text; what caused it is the box's detailed text.
TEST_F(ShellTest, AMessageBoxShowsTheCauseAsItsDetail)
{
    ASSERT_TRUE(Start());
    const std::vector<std::uint8_t> valid = V1Animation({RandomPicture(2, 1, 1)}, 3);
    // One byte short: the file is still recognised, and decoding fails in frame 0 for want of
    // data.
    const auto cut = Put("cut.zam", {valid.begin(), valid.end() - 1});
    MessageBoxSink boxes;
    // Sends messages to real boxes while it lives. The sink is declared before it and so is
    // destroyed after it, which keeps the sink valid throughout.
    const ScopedMessageSink shown(boxes);
    for (const auto& [path, text, detail] :
         {std::tuple{cut, "ZAM Decoding fail\n", "frame 0: file ends before the data it declares"},
          std::tuple{dir / "missing.zam", "File open error!", "No such file or directory"}}) {
        QString boxText, boxDetail;
        // Set up before the open, because the box comes up inside OpenDocumentFile and has to be
        // answered there.
        guitest::ModalAnswer answer([&](QWidget& modal) {
            if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
                boxText = box->text();
                boxDetail = box->detailedText();
            }
        });
        EXPECT_EQ(App().OpenDocumentFile(QPath(path)), nullptr);
        ASSERT_TRUE(answer.answered);
        EXPECT_EQ(boxText, QString::fromUtf8(text));
        // Only the start is compared, so the detail may say more after the cause.
        EXPECT_TRUE(boxDetail.startsWith(QString::fromUtf8(detail))) << boxDetail.toStdString();
    }
}

TEST_F(ShellTest, ADroppedFileOpensInANewWindow)
{
    ASSERT_TRUE(Start());
    const auto path = Animation("dropped.zam");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QPath(path))});
    const QPoint at = Main().MdiClient().geometry().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Main(), &enter);
    // Qt offers a drop only where the drag was accepted on entering. The events are sent by hand
    // here, so that answer is checked separately.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Main(), &drop);
    FlushEvents();
    ASSERT_EQ(Frames().size(), 1u);
    EXPECT_EQ(App().Template().PathName(ActiveDocument()), QPath(path));
}

TEST_F(ShellTest, CloseAllClosesEveryDocumentWithoutAQuestion)
{
    ASSERT_TRUE(Start({QPath(Animation("one.zam")), QPath(Animation("two.zam")),
                       QPath(Animation("three.zam"))}));
    ASSERT_EQ(Frames().size(), 3u);
    // A second window on one of the documents makes four windows for three documents, and closing
    // has to deal with both counts.
    App().Template().CreateNewWindow(ActiveDocument());
    ASSERT_EQ(Frames().size(), 4u);
    // Does nothing but note whether a modal window came up, which its answered flag then tells.
    guitest::ModalAnswer question([](QWidget&) {});
    Main().CommandAction(32771)->trigger();
    FlushEvents();
    EXPECT_FALSE(question.answered);
    EXPECT_TRUE(Frames().empty());
    EXPECT_TRUE(Main().MdiClient().subWindowList().isEmpty());
    EXPECT_EQ(App().Template().DocumentCount(), 0);
    EXPECT_FALSE(Main().IsDocumentMenuShown());
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(ShellTest, NewWindowNumbersTheWindowsAndTheLastOneClosesTheDocument)
{
    ASSERT_TRUE(Start({QPath(Animation("walk.zam"))}));
    CZAMMultiViewDoc* doc = &ActiveDocument();
    Main().CommandAction(57648)->trigger();  // Window > New Window
    FlushEvents();
    ASSERT_EQ(Frames().size(), 2u);
    // The numbers appear as soon as a document has two windows, so the first window is renamed as
    // well.
    EXPECT_EQ(Frames()[0]->windowTitle(), "walk.zam:1");
    EXPECT_EQ(Frames()[1]->windowTitle(), "walk.zam:2");
    EXPECT_EQ(App().Template().Frames(*doc).size(), 2u);

    Frames()[1]->close();
    FlushEvents();
    ASSERT_EQ(Frames().size(), 1u);
    // Alone again, the window loses its number, while the document and its menus stay.
    EXPECT_EQ(Frames()[0]->windowTitle(), "walk.zam");
    EXPECT_EQ(App().Template().DocumentCount(), 1);
    EXPECT_TRUE(Main().IsDocumentMenuShown());

    // The document goes with its last window, and with the last document go the menus.
    Frames()[0]->close();
    FlushEvents();
    EXPECT_TRUE(Frames().empty());
    EXPECT_EQ(App().Template().DocumentCount(), 0);
    EXPECT_FALSE(Main().IsDocumentMenuShown());
}

TEST_F(ShellTest, OpeningAnOpenFileAgainActivatesItsWindow)
{
    const auto first = Animation("first.zam");
    const auto second = Animation("second.zam");
    ASSERT_TRUE(Start({QPath(first), QPath(second)}));
    CZAMMultiViewDoc* firstDoc = App().Template().Documents().front();
    // The same file by another spelling, with an extra "." in the path. It must be recognised,
    // give back the existing document and open no second one.
    EXPECT_EQ(App().OpenDocumentFile(QPath(dir / "." / "first.zam")), firstDoc);
    FlushEvents();
    EXPECT_EQ(App().Template().DocumentCount(), 2);
    // second.zam was opened last and was active until now, so this shows that the window really
    // changed.
    EXPECT_EQ(&ActiveDocument(), firstDoc);
}

TEST_F(ShellTest, TheTitleFollowsTheActiveWindowAndItsMaximisedState)
{
    ASSERT_TRUE(Start({QPath(Animation("left.zam")), QPath(Animation("right.zam"))}));
    // Of several files named at the start, the last one opened is the active one.
    EXPECT_EQ(Main().windowTitle(), "ZAMMultiView - right.zam");
    Main().MdiClient().setActiveSubWindow(Frames()[0]);
    FlushEvents();
    EXPECT_EQ(Main().windowTitle(), "ZAMMultiView - left.zam");
    Frames()[0]->showMaximized();
    FlushEvents();
    // The square brackets mark a maximised window and go once it is restored.
    EXPECT_EQ(Main().windowTitle(), "ZAMMultiView - [left.zam]");
    Frames()[0]->showNormal();
    FlushEvents();
    EXPECT_EQ(Main().windowTitle(), "ZAMMultiView - left.zam");
}

TEST_F(ShellTest, CtrlSLeavesTheFileAsItWas)
{
    const auto path = Animation("kept.zam");
    const auto before = guitest::ReadFile(path);
    struct stat statBefore {};
    ASSERT_EQ(stat(path.c_str(), &statBefore), 0);
    ASSERT_TRUE(Start({QPath(path)}));
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
    // Shows that the key reached the command; otherwise an untouched file would prove nothing.
    QSignalSpy saveRequests(Main().CommandAction(57603), &QAction::triggered);
    QTest::keyClick(&ActiveView(), Qt::Key_S, Qt::ControlModifier);
    FlushEvents();
    EXPECT_EQ(saveRequests.count(), 1);
    struct stat statAfter {};
    ASSERT_EQ(stat(path.c_str(), &statAfter), 0);
    EXPECT_EQ(guitest::ReadFile(path), before);
    // Equal bytes alone would miss a save that writes the same content again, so the modification
    // time is compared down to the nanosecond.
    EXPECT_EQ(statAfter.st_mtim.tv_sec, statBefore.st_mtim.tv_sec);
    EXPECT_EQ(statAfter.st_mtim.tv_nsec, statBefore.st_mtim.tv_nsec);
    EXPECT_EQ(Frames().size(), 1u);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(ShellTest, CtrlOAsksForZamAndTavFilesThenZamFilesThenAnyFile)
{
    ASSERT_TRUE(Start());
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
    QStringList filters;
    // Has to exist before the key is sent, since the dialog is modal and opens while the key is
    // being handled. The filters are copied out because the dialog is gone afterwards.
    guitest::ModalAnswer answer([&filters](QWidget& modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(&modal))
            filters = dialog->nameFilters();
    });
    QTest::keyClick(&Main(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(answer.answered);
    EXPECT_EQ(filters, (QStringList{"ZAM and TAV files (*.zam *.tav)", "zam file(*.zam)",
                                    "All files (*)"}));
    // The dialog was answered without choosing a file, so nothing may open.
    EXPECT_TRUE(Frames().empty());
}

TEST_F(ShellTest, TheToolbarHasOneOpenButtonAndBothBarsToggle)
{
    ASSERT_TRUE(Start());
    QToolBar* toolbar = Main().ToolBar();
    ASSERT_EQ(toolbar->actions().size(), 1);
    // The button is the menu's own action and not a second one, so both are enabled and disabled
    // together.
    EXPECT_EQ(toolbar->actions()[0], Main().CommandAction(57601));
    EXPECT_FALSE(toolbar->actions()[0]->icon().isNull());

    // Triggered twice, to see the toolbar go and come back.
    Main().CommandAction(59392)->trigger();
    EXPECT_FALSE(toolbar->isVisible());
    Main().CommandAction(59392)->trigger();
    EXPECT_TRUE(toolbar->isVisible());
    Main().CommandAction(59393)->trigger();
    EXPECT_FALSE(Main().statusBar()->isVisible());
    // The check mark in the menu has to follow the bar's state.
    EXPECT_FALSE(Main().CommandAction(59393)->isChecked());
}

TEST_F(ShellTest, TheAboutBoxNamesTheProgramAndItsVersion)
{
    ASSERT_TRUE(Start());
    QString title;
    QStringList texts;
    guitest::ModalAnswer answer([&](QWidget& modal) {
        title = modal.windowTitle();
        // Labels without text are passed over, so the list compared below holds only the words
        // that the box shows.
        for (QLabel* label : modal.findChildren<QLabel*>())
            if (!label->text().isEmpty())
                texts.append(label->text());
    });
    Main().CommandAction(57664)->trigger();
    ASSERT_TRUE(answer.answered);
    EXPECT_EQ(title, "About ZAMMultiView");
    EXPECT_EQ(texts, QStringList{"ZAMMultiView Version 1.0"});
}

TEST_F(ShellTest, AChildFrameCannotBeResizedByItsBorder)
{
    ASSERT_TRUE(Start({QPath(Animation("fixed.zam", 8, 4))}));
    CChildFrame& frame = *Frames().front();
    const QSize before = frame.size();
    // Two pixels inside the lower right corner, where a resizable window would be caught by its
    // border.
    const QPoint corner(frame.width() - 2, frame.height() - 2);
    auto send = [&frame](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), QPointF(frame.mapToGlobal(at)), button, held,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&frame, &event);
    };
    // A move with no button held comes first, as with a real mouse: QMdiSubWindow decides from the
    // hover position what a press there would start.
    send(QEvent::MouseMove, corner, Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, corner + QPoint(60, 40), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, corner + QPoint(60, 40), Qt::LeftButton, Qt::NoButton);
    // The drag went 60 pixels right and 40 down, so a frame that followed it would have grown.
    EXPECT_EQ(frame.size(), before);
}

TEST_F(ShellTest, WindowArrangementsKeepEveryWindow)
{
    ASSERT_TRUE(Start({QPath(Animation("x.zam")), QPath(Animation("y.zam"))}));
    // None of the arrangements may close or lose a window.
    for (int command : {57650, 57651, 57649}) {
        Main().CommandAction(command)->trigger();
        FlushEvents();
        EXPECT_EQ(Frames().size(), 2u) << command;
    }
    Frames()[0]->showMinimized();
    Frames()[1]->showMinimized();
    // Pulled out of place first, so that the arranging has something to put right.
    Frames()[0]->move(200, 10);
    Main().CommandAction(57649)->trigger();  // Arrange Icons
    const int bottom = Main().MdiClient().viewport()->height();
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height, hence
    // the + 1 before it is compared with a height.
    for (CChildFrame* frame : Frames())
        EXPECT_EQ(frame->geometry().bottom() + 1, bottom);
    // The icons keep the order of the windows, the first one leftmost.
    EXPECT_LT(Frames()[0]->x(), Frames()[1]->x());
}

}  // namespace

namespace {

// The box itself: the document's text as it is, the file's name, its cause.
TEST(MessageBoxes, NameTheirFileAndCauseAndListSeveralInOneBox)
{
    // Holds copies of the three texts, as the box no longer exists when they are compared.
    struct Seen {
        QString text, informative, detailed;
    };
    auto show = [](const std::vector<FileMessage>& failed) {
        Seen seen;
        guitest::ModalAnswer answer([&seen](QWidget& modal) {
            // The cast to a reference throws if the modal window is not a message box, so a wrong
            // window cannot pass unnoticed.
            auto& box = dynamic_cast<QMessageBox&>(modal);
            seen = {box.text(), box.informativeText(), box.detailedText()};
        });
        MessageBoxSink().ShowFileMessages(failed);
        EXPECT_TRUE(answer.answered);
        return seen;
    };
    const Seen one = show({{"walk.zam", "ZAM Decoding fail\n", "frame 3: invalid run code (byte 77)"}});
    // For a single file the message stays as it is, line break included, and the file's name goes
    // beneath it.
    EXPECT_EQ(one.text, "ZAM Decoding fail\n");
    EXPECT_EQ(one.informative, "walk.zam");
    EXPECT_EQ(one.detailed, "frame 3: invalid run code (byte 77)");

    const Seen several = show({{"a.zam", "ZAM Decoding fail!", "not a ZAM or TAV file"},
                               {"b.zam", "File open error!", ""}});
    // Several files share one box: the first message becomes its main text, and each file gets a
    // line with its own message below.
    EXPECT_EQ(several.text, "ZAM Decoding fail!");
    EXPECT_EQ(several.informative, "a.zam: ZAM Decoding fail!\nb.zam: File open error!");
    // b.zam came with an empty cause and so gets no line here.
    EXPECT_EQ(several.detailed, "a.zam: not a ZAM or TAV file");
}

}  // namespace

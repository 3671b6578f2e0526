// Arranging document windows: Cascade keeps every window at its picture's
// size, files opened together are laid out so that each can be seen, and the
// Window menu lists nine windows and then offers the rest in a chooser.
#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QMdiArea>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>

#include "child_frame.h"
#include "commands.h"
#include "doc_template.h"
#include "gui_support.h"
#include "main_frame.h"
#include "platform/window_geometry.h"
#include "window_chooser_dlg.h"
#include "zam_app.h"
#include "zam_doc.h"
#include "zam_view.h"

namespace {

using guitest::FlushEvents;
using guitest::QPath;
using guitest::RandomPicture;
using guitest::V1Animation;

class WindowsTest : public testing::Test, public guitest::ViewerTest {
protected:
    QString Animation(const std::string& name, int blocksWide, int blocksHigh)
    {
        return QPath(Put(name, V1Animation({RandomPicture(blocksWide, blocksHigh, 1)}, 1)));
    }

    CMainFrame& Main() const { return App().MainFrame(); }

    // The Window menu's entries after its fixed commands, as shown.
    QStringList WindowList()
    {
        QMenu* menu = nullptr;
        for (QAction* action : Main().menuBar()->actions())
            if (action->text() == "&Window")
                menu = action->menu();
        emit menu->aboutToShow();
        QStringList entries;
        bool listed = false;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                listed = true;
            else if (listed)
                entries.append(action->text());
        }
        return entries;
    }
};

TEST_F(WindowsTest, CascadeKeepsEveryWindowAtItsPictureTimesItsZoom)
{
    ASSERT_TRUE(Start({Animation("small.zam", 4, 2), Animation("wide.zam", 12, 4),
                       Animation("tall.zam", 6, 10)}));
    ASSERT_EQ(Frames().size(), 3u);
    Frames()[1]->GetView()->OnZoomIn();
    const QSize expected[] = {{32, 16}, {192, 64}, {48, 80}};

    Main().CommandAction(ID_WINDOW_CASCADE)->trigger();
    FlushEvents();
    QList<QPoint> places;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ClientRect(*Frames()[i]).size(), expected[i]) << i;
        EXPECT_EQ(Frames()[i]->GetView()->size(), expected[i]) << i;
        places.append(Frames()[i]->pos());
    }
    // Overlapping, each one down and to the right of another.
    EXPECT_EQ(QSet<QPoint>(places.begin(), places.end()).size(), 3);

    // A zoom after the cascade starts from where the cascade put the window.
    CChildFrame& wide = *Frames()[1];
    const QPoint cascaded = wide.pos();
    wide.GetView()->OnZoomOut();
    EXPECT_EQ(wide.pos(), cascaded);
    EXPECT_EQ(ClientRect(wide).size(), QSize(96, 32));

    // Tile may stretch the pictures; every window still shows one.
    Main().CommandAction(ID_WINDOW_TILE_HORZ)->trigger();
    FlushEvents();
    for (CChildFrame* frame : Frames())
        EXPECT_GT(frame->GetView()->width(), 0);
}

TEST_F(WindowsTest, FilesOpenedTogetherAreCascadedAndASingleOneOpensAtTheCorner)
{
    ASSERT_TRUE(Start({Animation("a.zam", 4, 2), Animation("b.zam", 8, 4), Animation("c.zam", 4, 4)}));
    const int step = CZAMMultiView::kFrameOffsetY;
    ASSERT_EQ(Frames().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Frames()[i]->pos(), QPoint(i * step, i * step)) << i;
        // The view knows where it was put, for its next zoom.
        EXPECT_EQ(QPoint(Frames()[i]->GetView()->m_nFrameX, Frames()[i]->GetView()->m_nFrameY),
                  ClientOrigin(*Frames()[i]));
    }
    EXPECT_EQ(ClientRect(*Frames()[1]).size(), QSize(64, 32));

    App().OpenDocumentFile(Animation("single.zam", 4, 2));
    FlushEvents();
    EXPECT_EQ(Frames().back()->pos(), QPoint(0, 0));

    // Several dropped at once, likewise.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Animation("d.zam", 4, 2)),
                  QUrl::fromLocalFile(Animation("e.zam", 4, 2))});
    const QPoint at = Main().MdiClient().geometry().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Main(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Main(), &drop);
    FlushEvents();
    ASSERT_EQ(Frames().size(), 6u);
    EXPECT_EQ(Frames()[4]->pos(), QPoint(0, 0));
    EXPECT_EQ(Frames()[5]->pos(), QPoint(step, step));
}

TEST_F(WindowsTest, TheWindowMenuListsNineAndTheChooserTheRest)
{
    ASSERT_TRUE(Start({Animation("many.zam", 4, 2)}));
    EXPECT_EQ(WindowList(), QStringList{"&1 many.zam"});
    for (int i = 0; i < 10; ++i)
        App().Template().CreateNewWindow(ActiveDocument());
    FlushEvents();
    ASSERT_EQ(Frames().size(), 11u);

    // The active window (the last) takes the ninth place.
    QStringList expected;
    for (int i = 1; i <= 8; ++i)
        expected.append(QStringLiteral("&%1 many.zam:%1").arg(i));
    expected += {"&9 many.zam:11", "&More Windows..."};
    EXPECT_EQ(WindowList(), expected);

    QStringList offered;
    guitest::ModalAnswer answer([&offered](QWidget& modal) {
        auto& chooser = dynamic_cast<CWindowChooserDlg&>(modal);
        for (int row = 0; row < chooser.List().count(); ++row)
            offered.append(chooser.List().item(row)->text());
        EXPECT_EQ(chooser.Chosen(), 10);
        chooser.List().setCurrentRow(9);
        chooser.accept();
    });
    Main().CommandAction(ID_WINDOW_MORE)->trigger();
    ASSERT_TRUE(answer.answered);
    FlushEvents();
    EXPECT_EQ(offered.size(), 11);
    EXPECT_EQ(offered[9], "many.zam:10");
    EXPECT_EQ(Main().MDIGetActive(), Frames()[9]);

    // Nine windows need no chooser.
    while (Frames().size() > 9) {
        Frames().back()->close();
        FlushEvents();
    }
    EXPECT_EQ(WindowList().size(), 9);
    EXPECT_FALSE(WindowList().contains("&More Windows..."));
}

}  // namespace

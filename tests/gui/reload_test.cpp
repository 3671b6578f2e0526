// A file that changes on disk while it is open is shown anew in all its
// windows; one that becomes broken keeps the frames it had and says so once.
#include <gtest/gtest.h>

#include <QTest>

#include "child_frame.h"
#include "doc_template.h"
#include "gui_support.h"
#include "main_frame.h"
#include "platform/window_geometry.h"
#include "zam_app.h"
#include "zam_doc.h"
#include "zam_view.h"

namespace {

using guitest::FlushEvents;
using guitest::PictureImage;
using guitest::QPath;
using guitest::RandomPicture;
using guitest::V1Animation;

class ReloadTest : public testing::Test, public guitest::ViewerTest {
protected:
    QImage Shown(CZAMMultiView& view)
    {
        return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Waits for the watcher and the settling time, and a little more.
    bool WaitFor(const std::function<bool()>& condition)
    {
        return QTest::qWaitFor(condition, 5000);
    }

    void Settle() { QTest::qWait(CMultiDocTemplate::kReloadSettleMs * 3); }

    const std::vector<std::uint8_t> kBroken{'Z', 'A', 'M', 0x08, 0x01, 0xff, 0xff, 0xff};
};

TEST_F(ReloadTest, AChangedFileIsShownAnewInEveryWindowAtItsZoom)
{
    const auto before = RandomPicture(4, 2, 1);
    const auto path = Put("export.zam", V1Animation({before, RandomPicture(4, 2, 2)}, 1));
    ASSERT_TRUE(Start({QPath(path)}));
    CZAMMultiViewDoc& doc = ActiveDocument();
    CZAMMultiView& first = ActiveView();
    first.OnZoomIn();
    CChildFrame* other = App().Template().CreateNewWindow(doc);
    FlushEvents();
    first.OnPlayPause();  // paused views stay paused
    other->GetView()->OnPlayPause();
    ASSERT_EQ(Shown(first), PictureImage(before, 2));

    // Exported again: larger, three frames.
    const auto after = RandomPicture(6, 3, 3);
    guitest::WriteFile(path, V1Animation({RandomPicture(6, 3, 4), after, RandomPicture(6, 3, 5)}, 2));
    ASSERT_TRUE(WaitFor([&] { return doc.m_nFrameCount == 3; }));
    FlushEvents();
    EXPECT_EQ(doc.m_nWidth, 48);
    EXPECT_EQ(ClientRect(first.GetParentFrame()).size(), QSize(96, 48));
    EXPECT_EQ(ClientRect(*other).size(), QSize(48, 24));
    EXPECT_TRUE(first.IsPaused());
    // The frame on show was frame 0; it still is, of the new file.
    first.OnStepForward();
    FlushEvents();
    EXPECT_EQ(Shown(first), PictureImage(after, 2));
    EXPECT_EQ(Shown(*other->GetView()), PictureImage(after, 1));
    EXPECT_EQ(App().Template().DocumentCount(), 1);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(ReloadTest, AFileReplacedByRenamingIsReadToo)
{
    const auto path = Put("atomic.zam", V1Animation({RandomPicture(4, 2, 1)}, 1));
    ASSERT_TRUE(Start({QPath(path)}));
    CZAMMultiViewDoc& doc = ActiveDocument();
    for (int round = 0; round < 2; ++round) {
        const auto picture = RandomPicture(2 + round, 1, 10 + round);
        const auto temporary = Put("atomic.zam.part", V1Animation({picture}, 1));
        std::filesystem::rename(temporary, path);
        ASSERT_TRUE(WaitFor([&] { return doc.m_nWidth == 16 + 8 * round; })) << round;
        FlushEvents();
        EXPECT_EQ(Shown(ActiveView()), PictureImage(picture, 1));
    }
}

TEST_F(ReloadTest, AFileThatBecomesBrokenKeepsItsFramesAndSaysSoOnce)
{
    const auto picture = RandomPicture(4, 2, 1);
    const auto path = Put("fragile.zam", V1Animation({picture}, 1));
    ASSERT_TRUE(Start({QPath(path)}));
    CZAMMultiView& view = ActiveView();

    guitest::WriteFile(path, kBroken);
    ASSERT_TRUE(WaitFor([&] { return !messages.Messages().empty(); }));
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{"ZAM Decoding fail!"});
    FlushEvents();
    EXPECT_EQ(Shown(view), PictureImage(picture, 1));
    EXPECT_TRUE(view.GetDocument()->m_bLoaded);

    // Still broken: nothing more is said.
    guitest::WriteFile(path, {'Z', 'A', 'M'});
    Settle();
    EXPECT_EQ(messages.Messages().size(), 1u);

    // Mended, then broken again: said again.
    const auto mended = RandomPicture(4, 2, 2);
    guitest::WriteFile(path, V1Animation({mended}, 1));
    ASSERT_TRUE(WaitFor([&] { return Shown(view) == PictureImage(mended, 1); }));
    guitest::WriteFile(path, kBroken);
    ASSERT_TRUE(WaitFor([&] { return messages.Messages().size() == 2; }));
    EXPECT_EQ(Shown(view), PictureImage(mended, 1));

    // A closed document is no longer watched.
    App().CloseAllDocuments();
    guitest::WriteFile(path, {'Z', 'A', 'M'});
    Settle();
    EXPECT_EQ(messages.Messages().size(), 2u);
}

}  // namespace

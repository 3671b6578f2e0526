// The animation view: the child frame's client area is the picture times the
// zoom; ticks advance the document's one current frame as the delays say.
#include <gtest/gtest.h>

#include <QMdiArea>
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
using guitest::RandomPicture;
using guitest::V1Animation;

class ViewTest : public testing::Test, public guitest::ViewerTest {
protected:
    // Opens a document the scripted front end describes.
    CZAMMultiView& OpenScripted()
    {
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // function has to return a reference.
        EXPECT_TRUE(Start());
        // Set before the open, so that frames and delays come from frontEnd, which a test has
        // filled in by now.
        App().Template().SetFrontEnd(&frontEnd);
        const auto path = Put("scripted.zam", {'Z', 'A', 'M', 0x08, 0, 0, 0, 0});
        EXPECT_NE(App().OpenDocumentFile(guitest::QPath(path)), nullptr);
        FlushEvents();
        return ActiveView();
    }

    // One period of the view's timer (nothing when it is stopped): which
    // frame is then on show, and whether the view was repainted for it.
    std::pair<int, bool> Tick(CZAMMultiView& view)
    {
        // Read only after the events are flushed, so that a repaint which OnTimer merely queues is
        // still counted.
        guitest::PaintCounter paints(view);
        if (view.IsTimerRunning())
            view.OnTimer(CZAMMultiView::kTimerId);
        FlushEvents();
        return {view.GetDocument()->m_nCurrentFrame, paints.count > 0};
    }
};

TEST_F(ViewTest, ClientAreaIsThePictureTimesTheZoomUpToTen)
{
    // 12 by 8 blocks of 8 pixels make 96 by 64. Three zooms from 1 reach 4, so 384 by 256; ten
    // more would reach 14 but stop at 10, so 960 by 640.
    const auto path = Put("wide.zam", V1Animation({RandomPicture(12, 8, 1)}, 1));
    ASSERT_TRUE(Start({guitest::QPath(path)}));
    ASSERT_EQ(Frames().size(), 1u);
    CChildFrame& frame = *Frames().front();
    CZAMMultiView& view = ActiveView();
    EXPECT_EQ(ClientRect(frame).size(), QSize(96, 64));
    EXPECT_EQ(view.size(), QSize(96, 64));

    const QPoint placed = frame.pos();
    for (int i = 0; i < 3; ++i)
        view.OnZoomIn();
    EXPECT_EQ(ClientRect(frame).size(), QSize(384, 256));
    // The fixed offsets match the frame's border and caption: it stays put.
    EXPECT_EQ(frame.pos(), placed);

    for (int i = 0; i < 10; ++i)
        view.OnZoomIn();
    EXPECT_EQ(view.m_nZoom, 10);
    EXPECT_EQ(ClientRect(frame).size(), QSize(960, 640));
    EXPECT_EQ(view.size(), QSize(960, 640));
}

TEST_F(ViewTest, ZoomOutAtOneStillResizesAndRepaints)
{
    const auto path = Put("small.zam", V1Animation({RandomPicture(4, 2, 2)}, 1));
    ASSERT_TRUE(Start({guitest::QPath(path)}));
    CChildFrame& frame = *Frames().front();
    CZAMMultiView& view = ActiveView();

    // Away from its natural size first: a frame already at 32 by 16 would pass the size check
    // below even if OnZoomOut did nothing.
    frame.resize(frame.size() + QSize(50, 30));
    FlushEvents();
    // Counting starts after the flush, so the paint caused by the resize above is not taken for
    // the one from OnZoomOut.
    guitest::PaintCounter paints(view);
    view.OnZoomOut();
    FlushEvents();
    EXPECT_EQ(view.m_nZoom, 1);
    EXPECT_EQ(ClientRect(frame).size(), QSize(32, 16));
    EXPECT_GT(paints.count, 0);
}

TEST_F(ViewTest, AMovedFrameZoomsWhereItWasMovedTo)
{
    const auto path = Put("moved.zam", V1Animation({RandomPicture(4, 2, 3)}, 1));
    ASSERT_TRUE(Start({guitest::QPath(path)}));
    CChildFrame& frame = *Frames().front();
    // The move does not go through the view, so the zoom has to start from the frame's present
    // position and not from where it was opened.
    frame.move(57, 41);
    ActiveView().OnZoomIn();
    EXPECT_EQ(frame.pos(), QPoint(57, 41));
    EXPECT_EQ(ClientRect(frame).size(), QSize(64, 32));
}

TEST_F(ViewTest, ZoomCommandsOfTheMenuReachTheActiveView)
{
    const auto path = Put("menu.zam", V1Animation({RandomPicture(4, 2, 5)}, 1));
    ASSERT_TRUE(Start({guitest::QPath(path)}));
    // Two steps in and one out take the zoom from 1 to 3 and back to 2.
    App().MainFrame().CommandAction(32773)->trigger();
    App().MainFrame().CommandAction(32773)->trigger();
    App().MainFrame().CommandAction(32774)->trigger();
    EXPECT_EQ(ActiveView().m_nZoom, 2);
    EXPECT_EQ(ActiveView().size(), QSize(64, 32));
}

struct TickCase {
    const char* name;
    std::vector<int> delays;
    int playOnce;
    // After each tick: the frame on show, and whether the view was repainted.
    std::vector<std::pair<int, bool>> expected;
    bool timerRunsAtEnd;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TickCase; failure messages then show the case's name instead of raw bytes.
void PrintTo(const TickCase& c, std::ostream* out)
{
    *out << c.name;
}

class ViewTicks : public ViewTest, public testing::WithParamInterface<TickCase> {};

TEST_P(ViewTicks, FramesFollowTheirDelays)
{
    const TickCase& c = GetParam();
    frontEnd.frameCount = static_cast<int>(c.delays.size());
    frontEnd.variableDelay = 1;
    frontEnd.delays = c.delays;
    frontEnd.playOnce = c.playOnce;
    CZAMMultiView& view = OpenScripted();
    ASSERT_TRUE(view.IsTimerRunning());
    for (std::size_t i = 0; i < c.expected.size(); ++i)
        ASSERT_EQ(Tick(view), c.expected[i]) << "tick " << i + 1;
    EXPECT_EQ(view.IsTimerRunning(), c.timerRunsAtEnd);
}

// Frame k stays delay(k) ticks; a redraw comes exactly when the frame changes.
const std::pair<int, bool> kStay0{0, false}, kStay1{1, false}, kTo0{0, true}, kTo1{1, true},
    kTo2{2, true};

// With delays 2, 5 and 1, tick 2 moves to frame 1, tick 7 to frame 2 and tick 8 back to frame 0.
// Looping reaches frame 1 again at tick 10; PlayOnce stops its timer at tick 8, so Tick then only
// reports frame 0 without a repaint. A single frame has nothing to change to, so 40 ticks bring no
// redraw.
INSTANTIATE_TEST_SUITE_P(
    Delays, ViewTicks,
    testing::Values(
        TickCase{"Looping", {2, 5, 1}, 0,
                 {kStay0, kTo1, kStay1, kStay1, kStay1, kStay1, kTo2, kTo0, kStay0, kTo1}, true},
        TickCase{"PlayOnce", {2, 5, 1}, 1,
                 {kStay0, kTo1, kStay1, kStay1, kStay1, kStay1, kTo2, kTo0, kStay0, kStay0,
                  kStay0, kStay0},
                 false},
        TickCase{"SingleFrameOfDelayZero", {0}, 0,
                 std::vector<std::pair<int, bool>>(40, kStay0), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewTest, PlayOnceStopsTheTimerOnFrameZero)
{
    // Two frames of one tick each: the first call shows frame 1, the second wraps to frame 0, and
    // there the timer stops.
    frontEnd.frameCount = 2;
    frontEnd.delays = {1};
    frontEnd.playOnce = 1;
    CZAMMultiView& view = OpenScripted();
    view.OnTimer(CZAMMultiView::kTimerId);
    EXPECT_TRUE(view.IsTimerRunning());
    view.OnTimer(CZAMMultiView::kTimerId);
    EXPECT_FALSE(view.IsTimerRunning());
    EXPECT_EQ(view.GetDocument()->m_nCurrentFrame, 0);
}

TEST_F(ViewTest, ALoadedDocumentWithoutFramesStartsNoTimer)
{
    frontEnd.frameCount = 0;
    CZAMMultiView& view = OpenScripted();
    EXPECT_TRUE(view.GetDocument()->m_bLoaded);
    EXPECT_FALSE(view.IsTimerRunning());
    EXPECT_EQ(Tick(view), kStay0);
}

TEST_F(ViewTest, TwoViewsAdvanceTheDocumentsOneCurrentFrame)
{
    frontEnd.frameCount = 3;
    frontEnd.delays = {1};
    CZAMMultiView& first = OpenScripted();
    CZAMMultiViewDoc& doc = *first.GetDocument();
    CChildFrame* second = App().Template().CreateNewWindow(doc);
    ASSERT_NE(second, nullptr);
    CZAMMultiView& other = *second->GetView();
    ASSERT_NE(&other, &first);
    EXPECT_TRUE(other.IsTimerRunning());

    // Frames go 0, 1, 2 and back to 0 as the views take turns. With a frame counter in each view,
    // the second call would give 1 instead of 2.
    first.OnTimer(CZAMMultiView::kTimerId);
    EXPECT_EQ(doc.m_nCurrentFrame, 1);
    other.OnTimer(CZAMMultiView::kTimerId);
    EXPECT_EQ(doc.m_nCurrentFrame, 2);
    first.OnTimer(CZAMMultiView::kTimerId);
    EXPECT_EQ(doc.m_nCurrentFrame, 0);
}

TEST_F(ViewTest, TheTimerRunsOnItsOwn)
{
    const auto path = Put("real.zam", V1Animation({RandomPicture(4, 2, 6), RandomPicture(4, 2, 7)}, 1));
    ASSERT_TRUE(Start({guitest::QPath(path)}));
    CZAMMultiViewDoc& doc = ActiveDocument();
    // Each wait ends as soon as its frame is seen, or after 5000 ms. Frame 0 is also the starting
    // frame, so waiting for frame 1 first is what makes the second wait prove the wrap.
    EXPECT_TRUE(QTest::qWaitFor([&] { return doc.m_nCurrentFrame == 1; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return doc.m_nCurrentFrame == 0; }, 5000));
}

TEST_F(ViewTest, DrawnPixelsAreTheFrameStretchedByWholePixels)
{
    const auto first = RandomPicture(5, 3, 8);
    const auto second = RandomPicture(5, 3, 9);
    const auto path = Put("pixels.zam", V1Animation({first, second}, 1));
    ASSERT_TRUE(Start({guitest::QPath(path)}));
    CZAMMultiView& view = ActiveView();
    EXPECT_EQ(view.grab().toImage().convertToFormat(QImage::Format_RGB32),
              guitest::PictureImage(first, 1));

    for (int i = 0; i < 2; ++i)
        view.OnZoomIn();
    FlushEvents();
    EXPECT_EQ(view.grab().toImage().convertToFormat(QImage::Format_RGB32),
              guitest::PictureImage(first, 3));

    // Set without a tick; grab renders the widget afresh, so no repaint has to be requested first.
    view.GetDocument()->m_nCurrentFrame = 1;
    EXPECT_EQ(view.grab().toImage().convertToFormat(QImage::Format_RGB32),
              guitest::PictureImage(second, 3));
}

TEST_F(ViewTest, AMaximisedFrameStretchesThePictureOverAllOfIt)
{
    auto picture = RandomPicture(4, 2, 10);
    // Opposite corners are fixed to black (1) and white (0), so the last two checks can tell that
    // the stretched picture reaches both ends of the view.
    picture.set(0, 0, 1);
    picture.set(31, 15, 0);
    const auto path = Put("max.zam", V1Animation({picture}, 1));
    ASSERT_TRUE(Start({guitest::QPath(path)}));
    Frames().front()->showMaximized();
    FlushEvents();
    CZAMMultiView& view = ActiveView();
    // More than three times the picture's 32 pixels although the zoom stays 1: here the size comes
    // from the frame.
    EXPECT_GT(view.width(), 32 * 3);
    EXPECT_EQ(view.m_nZoom, 1);
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Stretching that blended neighbouring pixels would give greys, which this loop rejects.
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            ASSERT_TRUE(shown.pixel(x, y) == qRgb(0, 0, 0) || shown.pixel(x, y) == qRgb(255, 255, 255));
    EXPECT_EQ(shown.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(shown.width() - 1, shown.height() - 1), qRgb(255, 255, 255));
}

}  // namespace

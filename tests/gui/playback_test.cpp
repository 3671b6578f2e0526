// Playback control on the active view: the Playback menu's keys, the frame
// pane, zooming from keyboards without a keypad and by Ctrl+wheel.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <QWheelEvent>

#include <map>
#include <set>

#include "child_frame.h"
#include "commands.h"
#include "doc_template.h"
#include "gui_support.h"
#include "main_frame.h"
#include "platform/window_geometry.h"
#include "zam_app.h"
#include "zam_doc.h"
#include "zam_view.h"

namespace {

using guitest::FlushEvents;

// Tests playback, speed, zoom and copying by sending key and wheel events to the active view, then
// comparing the view's state with the text of the frame pane. Open() starts the viewer with a
// scripted front end, so that the frame count, delays and fill colours are known numbers. It, or
// Start(), has to run before Key, Frame and Pane, which go through the running application. Time
// is moved by calling OnTimer directly, one call for one tick, so no test waits for an animation
// to play. ZoomKeys takes the same fixture through a table of keys.
class PlaybackTest : public testing::Test, public guitest::ViewerTest {
protected:
    // Four frames of delays 1, 2, 3, 4 ticks, 32 x 16 pixels, keys going to
    // the main window as a user's would.
    CZAMMultiView& Open(int playOnce = 0)
    {
        // EXPECT and not ASSERT in this helper: a failing ASSERT returns without a value, which a
        // function returning a reference cannot do.
        EXPECT_TRUE(Start());
        frontEnd.frameCount = 4;
        frontEnd.width = 32;
        frontEnd.height = 16;
        frontEnd.variableDelay = 1;
        // In ticks of 100 ms at normal speed: frame 0 stays for 100 ms, frame 3 for 400 ms, and
        // one round takes 10 ticks.
        frontEnd.delays = {1, 2, 3, 4};
        frontEnd.playOnce = playOnce;
        frontEnd.fill = {1, 2, 3, 4};
        // Has to be in place before the file is opened below, since the frames come from it and
        // not from the eight bytes written.
        App().Template().SetFrontEnd(&frontEnd);
        const auto path = Put("four.zam", {'Z', 'A', 'M', 0x08, 0, 0, 0, 0});
        EXPECT_NE(App().OpenDocumentFile(guitest::QPath(path)), nullptr);
        App().MainFrame().activateWindow();
        // Qt delivers shortcuts only in the active window, so a key sent before this would reach
        // no menu command.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&App().MainFrame()));
        FlushEvents();
        return ActiveView();
    }

    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The view is looked up at each press, so a key goes to whichever window is active by
        // then. The flush lets the effects settle before the caller reads any state.
        QTest::keyClick(&ActiveView(), static_cast<Qt::Key>(key), modifiers);
        FlushEvents();
    }

    // Counts from 0, whereas the pane counts from 1: frame 3 here is "frame 4/4" there.
    int Frame() { return ActiveDocument().m_nCurrentFrame; }
    QString Pane() { return App().MainFrame().FramePane()->text(); }
};

TEST_F(PlaybackTest, SpaceArrowsHomeAndEndPauseStepAndJump)
{
    CZAMMultiView& view = Open();
    ASSERT_TRUE(view.IsTimerRunning());
    EXPECT_EQ(Pane(), "frame 1/4 · 100 ms · zoom 1× · 1× speed");

    Key(Qt::Key_Space);
    EXPECT_TRUE(view.IsPaused());
    EXPECT_FALSE(view.IsTimerRunning());
    EXPECT_TRUE(App().MainFrame().CommandAction(ID_PLAY_PAUSE)->isChecked());
    EXPECT_EQ(Pane(), "frame 1/4 · 100 ms · zoom 1× · 1× speed · paused");

    // Each step: key, the frame then on show.
    const std::pair<int, int> steps[] = {{Qt::Key_Right, 1}, {Qt::Key_Period, 2}, {Qt::Key_Right, 3},
                                         {Qt::Key_Right, 0}, {Qt::Key_Left, 3},   {Qt::Key_Comma, 2},
                                         {Qt::Key_Home, 0},  {Qt::Key_End, 3}};
    std::map<int, QRgb> shown;  // frame i is filled with colour i + 1
    // The table crosses both ends: Right on frame 3 shows frame 0, and Left on frame 0 shows frame
    // 3.
    for (const auto& [key, frame] : steps) {
        Key(key);
        EXPECT_EQ(Frame(), frame) << QKeySequence(key).toString().toStdString();
        // Stepping must not set a paused view going again.
        EXPECT_FALSE(view.IsTimerRunning());
        // Each frame is one flat colour, so a single pixel tells which one was painted, not just
        // which one is current.
        shown[frame] = view.grab().toImage().pixel(3, 3);
    }
    EXPECT_EQ(Pane(), "frame 4/4 · 400 ms · zoom 1× · 1× speed · paused");
    // The picture follows the steps: four frames, four colours.
    EXPECT_EQ(std::set<QRgb>({shown[0], shown[1], shown[2], shown[3]}).size(), 4u);

    Key(Qt::Key_Space);
    EXPECT_FALSE(view.IsPaused());
    EXPECT_TRUE(view.IsTimerRunning());
    // The frame's ticks start afresh after a step: 4 ticks, then frame 0.
    for (int tick = 0; tick < 3; ++tick)
        view.OnTimer(CZAMMultiView::kTimerId);
    EXPECT_EQ(Frame(), 3);
    view.OnTimer(CZAMMultiView::kTimerId);
    EXPECT_EQ(Frame(), 0);
}

// The period is 100 ms divided by the speed. Each bracket doubles or halves the speed, and the
// backslash goes back to 1×.
TEST_F(PlaybackTest, BracketsSetTheSpeedFromAQuarterToFourTimes)
{
    CZAMMultiView& view = Open();
    // Each key, the timer's period then and the pane's speed.
    const std::tuple<int, int, const char*> keys[] = {
        {Qt::Key_BracketRight, 50, "2×"},  {Qt::Key_BracketRight, 25, "4×"},
        {Qt::Key_BracketRight, 25, "4×"},  {Qt::Key_Backslash, 100, "1×"},
        {Qt::Key_BracketLeft, 200, "½×"},  {Qt::Key_BracketLeft, 400, "¼×"},
        {Qt::Key_BracketLeft, 400, "¼×"},  {Qt::Key_Backslash, 100, "1×"},
    };
    // The third and seventh keys press on at a limit: the period stays at 25 ms and at 400 ms.
    for (const auto& [key, period, speed] : keys) {
        Key(key);
        EXPECT_EQ(view.TimerPeriodMs(), period);
        EXPECT_TRUE(Pane().endsWith(QStringLiteral(" · %1 speed").arg(QString::fromUtf8(speed))))
            << Pane().toStdString();
    }
    // A paused view keeps its speed for when it plays on.
    Key(Qt::Key_BracketRight);
    Key(Qt::Key_Space);
    // Speeds up a second time while paused: 1× to 2× before the pause, 2× to 4× during it, hence
    // 25 ms once the view plays on.
    Key(Qt::Key_BracketRight);
    EXPECT_FALSE(view.IsTimerRunning());
    Key(Qt::Key_Space);
    EXPECT_EQ(view.TimerPeriodMs(), 25);
}

TEST_F(PlaybackTest, APlayOnceAnimationThatStoppedPlaysAgain)
{
    CZAMMultiView& view = Open(1);
    // One whole round, 10 ticks. The last of them ends frame 3, and the view stops with frame 0 on
    // show.
    for (int tick = 0; tick < 1 + 2 + 3 + 4; ++tick)
        view.OnTimer(CZAMMultiView::kTimerId);
    FlushEvents();
    ASSERT_FALSE(view.IsTimerRunning());
    EXPECT_TRUE(view.HasEnded());
    EXPECT_EQ(Frame(), 0);
    EXPECT_EQ(Pane(), "frame 1/4 · 100 ms · zoom 1× · 1× speed · stopped");

    Key(Qt::Key_Space);
    EXPECT_TRUE(view.IsTimerRunning());
    EXPECT_FALSE(view.HasEnded());
    // Frame 0 lasts a single tick, so one call is enough to show that the animation really moves
    // again.
    view.OnTimer(CZAMMultiView::kTimerId);
    EXPECT_EQ(Frame(), 1);

    // Play Again from the menu starts over from the first frame.
    App().MainFrame().CommandAction(ID_PLAY_AGAIN)->trigger();
    EXPECT_EQ(Frame(), 0);
    EXPECT_TRUE(view.IsTimerRunning());
}

TEST_F(PlaybackTest, TheCommandsActOnTheActiveWindowOnly)
{
    CZAMMultiView& first = Open();
    CChildFrame* second = App().Template().CreateNewWindow(ActiveDocument());
    FlushEvents();
    // The new window takes over as the active one, so the Space below must reach its view and
    // leave the first alone, though both show one document.
    ASSERT_EQ(&ActiveView(), second->GetView());
    Key(Qt::Key_Space);
    EXPECT_TRUE(second->GetView()->IsPaused());
    EXPECT_FALSE(first.IsPaused());
    EXPECT_TRUE(first.IsTimerRunning());

    App().CloseAllDocuments();
    FlushEvents();
    EXPECT_FALSE(App().MainFrame().CommandAction(ID_PLAY_PAUSE)->isEnabled());
    EXPECT_EQ(Pane(), "");
}

// One key press and the zoom it should lead to.
struct ZoomKey {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    int zoom;  // from zoom 3
};

// googletest finds this by argument lookup, so it must stay in the namespace of ZoomKey; without
// it a failure would print the parameter as raw bytes.
void PrintTo(const ZoomKey& c, std::ostream* out)
{
    *out << c.name;
}

// Takes WithParamInterface because PlaybackTest already derives from testing::Test; TestWithParam
// would bring in a second one.
class ZoomKeys : public PlaybackTest, public testing::WithParamInterface<ZoomKey> {};

// Starts from zoom 3 so that the outcomes differ: in gives 4, out gives 2, reset gives 1 and an
// ignored key leaves 3.
TEST_P(ZoomKeys, ZoomTheActiveView)
{
    CZAMMultiView& view = Open();
    view.OnZoomIn();
    view.OnZoomIn();
    Key(GetParam().key, GetParam().modifiers);
    EXPECT_EQ(view.m_nZoom, GetParam().zoom);
    EXPECT_EQ(ClientRect(view.GetParentFrame()).size(), QSize(32, 16) * GetParam().zoom);
}

// Plus and minus zoom with or without Ctrl, but the equals sign and zero need it. The names become
// part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    AnyKeyboard, ZoomKeys,
    testing::Values(ZoomKey{"CtrlPlus", Qt::Key_Plus, Qt::ControlModifier, 4},
                    ZoomKey{"CtrlShiftPlus", Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, 4},
                    ZoomKey{"CtrlEqual", Qt::Key_Equal, Qt::ControlModifier, 4},
                    ZoomKey{"CtrlMinus", Qt::Key_Minus, Qt::ControlModifier, 2},
                    ZoomKey{"MainRowPlus", Qt::Key_Plus, Qt::ShiftModifier, 4},
                    ZoomKey{"MainRowMinus", Qt::Key_Minus, Qt::NoModifier, 2},
                    ZoomKey{"KeypadPlus", Qt::Key_Plus, Qt::KeypadModifier, 4},
                    ZoomKey{"KeypadMinus", Qt::Key_Minus, Qt::KeypadModifier, 2},
                    ZoomKey{"CtrlZero", Qt::Key_0, Qt::ControlModifier, 1},
                    ZoomKey{"EqualAlone", Qt::Key_Equal, Qt::NoModifier, 3},
                    ZoomKey{"ZeroAlone", Qt::Key_0, Qt::NoModifier, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlaybackTest, CtrlCCopiesTheFrameOnShowAtItsZoom)
{
    const auto picture = guitest::RandomPicture(4, 2, 3);
    ASSERT_TRUE(Start({guitest::QPath(Put("copy.zam", guitest::V1Animation({picture}, 1)))}));
    App().MainFrame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&App().MainFrame()));
    ActiveView().OnZoomIn();
    ActiveView().OnZoomIn();
    // Emptied first, so that a picture left from earlier cannot pass for the copy.
    QGuiApplication::clipboard()->clear();
    Key(Qt::Key_C, Qt::ControlModifier);
    // Both images need one format, since QImage compares images of different formats as unequal.
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
              guitest::PictureImage(picture, 3));
}

TEST_F(PlaybackTest, CtrlWheelZoomsOneStepANotch)
{
    CZAMMultiView& view = Open();
    // Qt counts 120 units to a wheel notch. The event is sent, not posted, so the zoom can be read
    // as soon as the call returns.
    auto wheel = [&view](int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF at(5, 5);
        QWheelEvent event(at, view.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &event);
    };
    wheel(120, Qt::ControlModifier);
    wheel(120, Qt::ControlModifier);
    EXPECT_EQ(view.m_nZoom, 3);
    // Fine-grained wheels send parts of a notch.
    wheel(-60, Qt::ControlModifier);
    // Half a notch changes nothing yet but has to be remembered: the second -60 completes it and
    // takes the zoom from 3 to 2.
    EXPECT_EQ(view.m_nZoom, 3);
    wheel(-60, Qt::ControlModifier);
    EXPECT_EQ(view.m_nZoom, 2);
    wheel(120, Qt::NoModifier);
    EXPECT_EQ(view.m_nZoom, 2);
    EXPECT_EQ(Pane(), "frame 1/4 · 100 ms · zoom 2× · 1× speed");
}

}  // namespace

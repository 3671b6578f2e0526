// A file that takes long to decode opens on a worker thread: the windows stay
// alive, a progress dialog comes after half a second with the frames decoded
// of the total and a Cancel button, and the view starts only once the
// document holds every frame.
//
// The streams are real (thick polylines with wide pens) and so is their
// decoding; a gate on the worker thread holds it at a frame for as long as a
// test needs, so that no test depends on how fast the decoder is.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "child_frame.h"
#include "doc_template.h"
#include "gui_support.h"
#include "main_frame.h"
#include "platform/worker_progress.h"
#include "tav_heavy_streams.h"
#include "zam_app.h"
#include "zam_doc.h"
#include "zam_view.h"

namespace {

using guitest::FlushEvents;
using guitest::ProgressWatch;
using guitest::QPath;
using guitest::RandomPicture;
using guitest::V1Animation;

// Holds the decoding thread at frame `at` (before that frame counts as
// decoded) until released; at the latest after ten seconds, so that a test
// that goes wrong still ends.
class FrameGate {
public:
    explicit FrameGate(int at) : m_at(at) {}
    ~FrameGate() { Release(); }

    std::function<void(int, const std::uint8_t*, std::size_t)> Observer()
    {
        return [this](int index, const std::uint8_t*, std::size_t) {
            if (index != m_at)
                return;
            std::unique_lock lock(m_mutex);
            m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_open; });
        };
    }
    void Release()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    const int m_at;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

class OpenProgressTest : public testing::Test, public guitest::ViewerTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Start());
        App().Template().SetFrameObserver(gate.Observer());
    }
    void TearDown() override { App().Template().SetFrameObserver({}); }

    std::filesystem::path Slow(const std::string& name, int frames)
    {
        return Put(name, zamtest::TavThickPolylineStream(1, frames));
    }

    // A small looping animation, playing: its view should go on while a slow file opens.
    CZAMMultiView& Playing(const std::string& name)
    {
        const auto path = Put(name, V1Animation({RandomPicture(2, 1, 1), RandomPicture(2, 1, 2)}, 1));
        EXPECT_EQ(App().OpenDocumentFiles({QPath(path)}), 1);
        return ActiveView();
    }

    FrameGate gate{2};
};

TEST_F(OpenProgressTest, ASlowOpenShowsFramesDecodedAndCancelLeavesNothing)
{
    Playing("first.zam");
    CZAMMultiView& other = Playing("second.zam");
    int ticks = 0;
    QObject::connect(&other, &CZAMMultiView::playbackChanged, [&] { ++ticks; });
    int ticksBeforeDialog = -1;
    QString cancelling;
    ProgressWatch watch([&](CProgressDlg& dialog) {
        ticksBeforeDialog = ticks;
        EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
        QTest::mouseClick(&dialog.CancelButton(), Qt::LeftButton);
        cancelling = dialog.Text().text();
        EXPECT_FALSE(dialog.CancelButton().isEnabled());
        gate.Release();
    });

    EXPECT_EQ(App().OpenDocumentFiles({QPath(Slow("slow.tav", 16))}), 0);

    ASSERT_EQ(watch.shown, 1);
    // Held at frame 2: frames 0 and 1 are decoded.
    EXPECT_EQ(watch.firstText, "Opening slow.tav\n2 of 16 frames decoded");
    EXPECT_EQ(watch.firstMaximum, 16);
    EXPECT_EQ(cancelling, "Cancelling...");
    // The other animation played on for the half second before the dialog.
    EXPECT_GE(ticksBeforeDialog, 3);
    // Cancelled: no message, no document, no window, no dialog left, and
    // the window that was active stays active.
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(App().Template().DocumentCount(), 2);
    EXPECT_EQ(Frames().size(), 2u);
    EXPECT_EQ(CWorkerProgress::Running(), nullptr);
    FlushEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(&ActiveView(), &other);
    EXPECT_TRUE(App().RecentFiles().Files().filter("slow.tav").isEmpty());
}

TEST_F(OpenProgressTest, TheViewStartsOnceEveryFrameIsDecoded)
{
    const int frames = 12;
    const auto slow = Slow("long.tav", frames);
    bool windowShownDuringOpen = true;
    ProgressWatch watch([&](CProgressDlg&) {
        windowShownDuringOpen = !Frames().empty() && Frames()[0]->isVisible();
        gate.Release();
    });

    ASSERT_EQ(App().OpenDocumentFiles({QPath(slow)}), 1);

    ASSERT_EQ(watch.shown, 1);
    EXPECT_FALSE(windowShownDuringOpen);
    EXPECT_GE(watch.highestValue, 2);
    CZAMMultiViewDoc& doc = ActiveDocument();
    EXPECT_TRUE(doc.m_bLoaded);
    EXPECT_EQ(doc.m_nFrameCount, frames);
    EXPECT_EQ(doc.m_frames.size(), static_cast<std::size_t>(frames));
    EXPECT_TRUE(ActiveView().IsTimerRunning());
    EXPECT_TRUE(messages.Messages().empty());
    // The same frames as an open on this thread.
    CZAMMultiViewDoc direct;
    ASSERT_TRUE(direct.OnOpenDocument(slow));
    for (int k = 0; k < frames; ++k)
        EXPECT_EQ(0, std::memcmp(doc.m_frames[k]->GetBlock(), direct.m_frames[k]->GetBlock(),
                                 direct.m_frames[k]->GetBlockSize()))
            << "frame " << k;
}

TEST_F(OpenProgressTest, AQuickOpenShowsNoDialog)
{
    gate.Release();
    ProgressWatch watch;
    ASSERT_EQ(App().OpenDocumentFiles({QString(ZAM_SAMPLES_DIR "/objects-8bpp.tav"), QString(ZAM_SAMPLES_DIR "/walk.zam"),
                                       QPath(Slow("quick.tav", 3))}),
              3);
    EXPECT_EQ(watch.shown, 0);
}

// Files handed over by another start of the program (or dropped) while one
// opens wait for it; closing the main window cancels the open first.
TEST_F(OpenProgressTest, WhatComesDuringAnOpenWaitsForIt)
{
    const auto quick = Put("handed.zam", V1Animation({RandomPicture(2, 1, 3)}, 1));
    int documentsWhileUp = -1;
    ProgressWatch watch([&](CProgressDlg& dialog) {
        App().OnActivateRequest({QPath(quick)});
        FlushEvents();
        documentsWhileUp = App().Template().DocumentCount();  // the one opening
        QTest::mouseClick(&dialog.CancelButton(), Qt::LeftButton);
        gate.Release();
    });
    EXPECT_EQ(App().OpenDocumentFiles({QPath(Slow("slow.tav", 8))}), 0);
    EXPECT_EQ(documentsWhileUp, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return App().Template().DocumentCount() == 1; }, 2000));
    EXPECT_EQ(App().Template().PathName(ActiveDocument()), QPath(quick));

    FrameGate second(2);
    App().Template().SetFrameObserver(second.Observer());
    ProgressWatch closing([&](CProgressDlg& dialog) {
        App().MainFrame().close();
        EXPECT_FALSE(dialog.CancelButton().isEnabled());
        EXPECT_EQ(dialog.Text().text(), "Cancelling...");
        EXPECT_TRUE(App().MainFrame().isVisible());
        second.Release();
    });
    EXPECT_EQ(App().OpenDocumentFiles({QPath(Slow("second.tav", 8)), QPath(quick)}), 0);
    ASSERT_EQ(closing.shown, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !App().MainFrame().isVisible(); }, 2000));
    EXPECT_EQ(App().Template().DocumentCount(), 0);
    EXPECT_TRUE(messages.Messages().empty());
}

}  // namespace

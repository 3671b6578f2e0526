// A file that takes long to decode opens on a worker thread: the windows stay
// alive, a progress dialog comes after half a second with the frames decoded
// of the total and a Cancel button, and the view starts only once the
// document holds every frame. Streams of thick polylines with wide pens make
// the slow files.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <functional>

#include "child_frame.h"
#include "doc_template.h"
#include "gui_support.h"
#include "main_frame.h"
#include "platform/worker_progress.h"
#include "slow_stream.h"
#include "zam_app.h"
#include "zam_doc.h"
#include "zam_view.h"

namespace {

using guitest::FlushEvents;
using guitest::ProgressWatch;
using guitest::QPath;
using guitest::RandomPicture;
using guitest::V1Animation;

class OpenProgressTest : public testing::Test, public guitest::ViewerTest {
protected:
    void SetUp() override { ASSERT_TRUE(Start()); }

    std::filesystem::path Slow(const std::string& name, int frames)
    {
        return Put(name, zamtest::TavThickPolylineStream(frames));
    }

    // A small looping animation, playing: its view should go on while a slow file opens.
    CZAMMultiView& Playing()
    {
        const auto path = Put("quick.zam", V1Animation({RandomPicture(2, 1, 1), RandomPicture(2, 1, 2)}, 1));
        EXPECT_EQ(App().OpenDocumentFiles({QPath(path)}), 1);
        return ActiveView();
    }
};

TEST_F(OpenProgressTest, ASlowOpenShowsFramesDecodedAndCancelLeavesNothing)
{
    const auto first = Put("first.zam", V1Animation({RandomPicture(3, 1, 5)}, 1));
    ASSERT_EQ(App().OpenDocumentFiles({QPath(first)}), 1);
    CZAMMultiView& other = Playing();
    int ticks = 0;
    QObject::connect(&other, &CZAMMultiView::playbackChanged, [&] { ++ticks; });
    int ticksBeforeDialog = -1;
    bool mainWindowBlocked = false;
    ProgressWatch watch([&](CProgressDlg& dialog) {
        ticksBeforeDialog = ticks;
        mainWindowBlocked = QApplication::activeModalWidget() == &dialog;
        QTest::mouseClick(&dialog.CancelButton(), Qt::LeftButton);
    });
    const auto slow = Slow("slow.tav", 128);

    EXPECT_EQ(App().OpenDocumentFiles({QPath(slow)}), 0);

    ASSERT_EQ(watch.shown, 1);
    EXPECT_TRUE(watch.firstText.startsWith("Opening slow.tav\n")) << watch.firstText.toStdString();
    EXPECT_TRUE(QRegularExpression("^Opening slow.tav\\n\\d+ of 128 frames decoded$")
                    .match(watch.firstText)
                    .hasMatch())
        << watch.firstText.toStdString();
    EXPECT_EQ(watch.firstMaximum, 128);
    EXPECT_TRUE(mainWindowBlocked);
    // The other animation played on for the half second before the dialog.
    EXPECT_GE(ticksBeforeDialog, 3);
    // Cancelled: no message, no document, no window, no dialog left.
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(App().Template().DocumentCount(), 2);
    EXPECT_EQ(Frames().size(), 2u);
    EXPECT_EQ(CWorkerProgress::Running(), nullptr);
    // The window that was active before stays active.
    FlushEvents();
    EXPECT_EQ(&ActiveView(), &other);
    FlushEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(App().RecentFiles().Files().filter("slow.tav").isEmpty());
}

TEST_F(OpenProgressTest, TheViewStartsOnceEveryFrameIsDecoded)
{
    const int frames = 48;
    const auto slow = Slow("long.tav", frames);
    bool windowShownDuringOpen = true;
    ProgressWatch watch([&](CProgressDlg&) { windowShownDuringOpen = !Frames().empty() && Frames()[0]->isVisible(); });

    ASSERT_EQ(App().OpenDocumentFiles({QPath(slow)}), 1) << "the slow stream opened";

    ASSERT_EQ(watch.shown, 1) << "the stream opened before its progress showed: make it slower";
    EXPECT_FALSE(windowShownDuringOpen);
    EXPECT_GT(watch.highestValue, 0);
    CZAMMultiViewDoc& doc = ActiveDocument();
    EXPECT_TRUE(doc.m_bLoaded);
    EXPECT_EQ(doc.m_nFrameCount, frames);
    EXPECT_EQ(doc.m_frames.size(), static_cast<std::size_t>(frames));
    EXPECT_TRUE(ActiveView().IsTimerRunning());
    EXPECT_TRUE(messages.Messages().empty());
    // Frames that differ, as the stream draws them.
    EXPECT_NE(0, std::memcmp(doc.m_frames[0]->GetBits(), doc.m_frames[frames - 1]->GetBits(),
                             static_cast<std::size_t>(doc.m_frames[0]->GetRowBytes()) * doc.m_nHeight));
}

TEST_F(OpenProgressTest, AQuickOpenShowsNoDialog)
{
    ProgressWatch watch;
    ASSERT_EQ(App().OpenDocumentFiles({QString(ZAM_SAMPLES_DIR "/objects-8bpp.tav"), QString(ZAM_SAMPLES_DIR "/walk.zam")}),
              2);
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
    });
    EXPECT_EQ(App().OpenDocumentFiles({QPath(Slow("slow.tav", 128))}), 0);
    EXPECT_EQ(documentsWhileUp, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return App().Template().DocumentCount() == 1; }, 2000));
    EXPECT_EQ(App().Template().PathName(ActiveDocument()), QPath(quick));

    ProgressWatch closing([&](CProgressDlg& dialog) {
        App().MainFrame().close();
        EXPECT_FALSE(dialog.CancelButton().isEnabled());
        EXPECT_EQ(dialog.Text().text(), "Cancelling...");
        EXPECT_TRUE(App().MainFrame().isVisible());
    });
    EXPECT_EQ(App().OpenDocumentFiles({QPath(Slow("second.tav", 128)), QPath(quick)}), 0);
    ASSERT_EQ(closing.shown, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !App().MainFrame().isVisible(); }, 2000));
    EXPECT_EQ(App().Template().DocumentCount(), 0);
    EXPECT_TRUE(messages.Messages().empty());
}

}  // namespace

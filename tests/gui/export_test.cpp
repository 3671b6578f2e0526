// File > Export Animation...: the dialog driven as a user drives it, the
// outputs read back by Pillow and compared with the frames as the view draws
// them, the question before an existing file is replaced, failures that name
// the output and the cause, and a long export cancelled from its progress.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>

#include <sstream>

#include "commands.h"
#include "export_command.h"
#include "export_dlg.h"
#include "gui_support.h"
#include "independent_decoders.h"
#include "main_frame.h"
#include "platform/dib_draw.h"
#include "platform/worker_progress.h"
#include "slow_stream.h"
#include "zam_app.h"
#include "zam_doc.h"
#include "zam_view.h"

namespace {

namespace fs = std::filesystem;
using exporttest::DecodeWithPillow;
using exporttest::ExpectedFrame;
using exporttest::MergeRepeats;
using guitest::FlushEvents;
using guitest::ModalScript;
using guitest::QPath;
using zamexport::Format;

// The frame as the view draws it at a zoom, as red, green, blue bytes.
std::vector<std::uint8_t> DrawnRgb(const CDibImage& frame, int zoom)
{
    QImage picture(frame.GetWidth() * zoom, frame.GetHeight() * zoom, QImage::Format_RGB888);
    {
        QPainter painter(&picture);
        const QRect whole = picture.rect();
        DibDraw(painter, frame, &whole);
    }
    // QImage pads its lines to four bytes, so a line is copied for 3 * width bytes: at width 33
    // that is 99 of the 100 stored, and the result has no gaps between lines.
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < picture.height(); ++y)
        rgb.insert(rgb.end(), picture.constScanLine(y), picture.constScanLine(y) + 3 * picture.width());
    return rgb;
}

// What a player should show of the document: its frames for their delays
// (0, never left, as 100 ms), and a play-once animation ending on frame 0.
std::vector<ExpectedFrame> PlayedFrames(const CZAMMultiViewDoc& doc, int zoom)
{
    // Delays are in tenths of a second: 3 becomes 300 ms. There must be a delay for each frame,
    // and at least one frame, since front() is used for a play-once document. The decoded frames
    // go through MergeRepeats as well, so both sides are compared in the same form.
    std::vector<ExpectedFrame> played;
    for (std::size_t k = 0; k < doc.m_frames.size(); ++k)
        played.push_back({DrawnRgb(*doc.m_frames[k], zoom), doc.m_delays[k] > 0 ? doc.m_delays[k] * 100 : 100});
    if (!doc.m_bRepeat)
        played.push_back(played.front());
    return MergeRepeats(played);
}

// Drives the running viewer: a sample is opened from a copy in the test's folder, then Export
// triggers the menu command while a list of steps answers the dialogs in turn. The helpers here
// make such steps. Tests check the number of steps done to know that the dialogs they expected
// came up.
class ExportTest : public testing::Test, public guitest::ViewerTest {
protected:
    void SetUp() override { ASSERT_TRUE(Start()); }

    // The sample is copied so that a test can offer the open file as an output and leave the
    // sample itself alone. The document returned belongs to the viewer and must not be used after
    // it is closed.
    CZAMMultiViewDoc& OpenSample(const std::string& name)
    {
        const fs::path copy = Put(name, guitest::ReadFile(fs::path(ZAM_SAMPLES_DIR) / name));
        EXPECT_EQ(App().OpenDocumentFiles({QPath(copy)}), 1);
        return ActiveDocument();
    }

    // The dialog answered as a user would: the format picked, the zoom and
    // the name typed, Export pressed.
    static std::function<void(QWidget&)> Choose(Format format, int zoom, const QString& output)
    {
        return [=](QWidget& modal) {
            auto* dialog = qobject_cast<CExportDlg*>(&modal);
            ASSERT_NE(dialog, nullptr) << "the export dialog is up";
            dialog->FormatBox().setCurrentIndex(dialog->FormatBox().findData(static_cast<int>(format)));
            // Ctrl+A selects the old number, so that the typed digits replace it rather than join
            // it.
            QTest::keyClick(&dialog->ZoomBox(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(&dialog->ZoomBox(), QString::number(zoom));
            // The name is typed after the format is picked, because picking a format rewrites the
            // output path.
            dialog->OutputEdit().clear();
            QTest::keyClicks(&dialog->OutputEdit(), output);
            QTest::mouseClick(&dialog->ExportButton(), Qt::LeftButton);
        };
    }

    static std::function<void(QWidget&)> Press(QMessageBox::StandardButton button)
    {
        return [=](QWidget& modal) {
            auto* box = qobject_cast<QMessageBox*>(&modal);
            ASSERT_NE(box, nullptr) << "a question is up";
            QTest::mouseClick(box->button(button), Qt::LeftButton);
        };
    }

    static void Dismiss(QWidget& modal) { qobject_cast<QDialog*>(&modal)->reject(); }

    // File > Export Animation... with the steps answering what comes up.
    int Export(std::vector<std::function<void(QWidget&)>> steps)
    {
        // The script must be in place before the action is triggered, since it has to answer the
        // dialogs that the command brings up.
        ModalScript script(std::move(steps));
        App().MainFrame().CommandAction(ID_FILE_EXPORT)->trigger();
        FlushEvents();
        return script.done;
    }
};

TEST_F(ExportTest, EveryFormatPlaysAsTheViewShowsIt)
{
    struct Case {
        const char* sample;
        Format format;
        int zoom;
    } cases[] = {
        {"objects-4bpp.tav", Format::Gif, 2}, {"objects-4bpp.tav", Format::Apng, 1},
        {"objects-4bpp.tav", Format::Webp, 3}, {"objects-8bpp.tav", Format::PngFrames, 2},
        {"objects-8bpp.tav", Format::Sheet, 2}, {"once.zam", Format::Gif, 3},
        {"greys.zam", Format::Apng, 2},
    };
    // A number in the name gives each case its own output, so no question about replacing a file
    // comes up and one step is enough.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sample << " as " << zamexport::ExportFormatName(c.format) << " at "
                                        << c.zoom);
        CZAMMultiViewDoc& doc = OpenSample(c.sample);
        const fs::path output =
            zamexport::ExportOutputPath(dir / ("out-" + std::to_string(n++) + ".zam"), c.format);
        ASSERT_EQ(Export({Choose(c.format, c.zoom, QPath(output))}), 1);
        EXPECT_TRUE(messages.Messages().empty());
        EXPECT_TRUE(App().MainFrame().statusBar()->currentMessage().startsWith("Exported to " + QPath(output)));

        const int width = doc.m_nWidth * c.zoom, height = doc.m_nHeight * c.zoom;
        if (c.format == Format::PngFrames) {
            for (std::size_t k = 0; k < doc.m_frames.size(); ++k) {
                char name[32];
                std::snprintf(name, sizeof name, "frame-%03zu.png", k);
                const auto decoded = DecodeWithPillow(output / name);
                ASSERT_EQ(decoded.rgb.size(), 1u) << name;
                // Compared inside EXPECT_TRUE so that a failure prints the name and not thousands
                // of bytes.
                EXPECT_TRUE(decoded.rgb[0] == DrawnRgb(*doc.m_frames[k], c.zoom)) << name;
            }
            EXPECT_FALSE(fs::exists(output / "frame-999.png"));
        } else if (c.format == Format::Sheet) {
            const auto sheet = DecodeWithPillow(output);
            const auto json = exporttest::ReadSheetJson(fs::path(output).replace_extension(".json"));
            // The first entry is not a frame, so frame k is described by entry k + 1, as two words
            // and then x, y, width and height.
            ASSERT_EQ(json.size(), doc.m_frames.size() + 1);
            for (std::size_t k = 0; k < doc.m_frames.size(); ++k) {
                std::istringstream line(json[k + 1]);
                std::string word, name;
                int x = 0, y = 0, w = 0, h = 0;
                line >> word >> name >> x >> y >> w >> h;
                ASSERT_EQ(w, width);
                ASSERT_EQ(h, height);
                std::vector<std::uint8_t> cell;
                for (int row = y; row < y + h; ++row) {
                    // Cuts a cell out of the sheet a line at a time: in a sheet 100 wide, row 2
                    // and x = 10 start at byte 3 * (2 * 100 + 10) = 630.
                    const auto at = sheet.rgb[0].begin() + 3 * (static_cast<std::size_t>(row) * sheet.width + x);
                    cell.insert(cell.end(), at, at + 3 * w);
                }
                EXPECT_TRUE(cell == DrawnRgb(*doc.m_frames[k], c.zoom)) << "cell " << k;
            }
        } else {
            const auto decoded = DecodeWithPillow(output);
            EXPECT_EQ(decoded.width, width);
            EXPECT_EQ(decoded.height, height);
            // A repeating document reads back as 0. Playing once is told by a count of 1, except
            // in GIF, where it is told by having no loop count.
            EXPECT_EQ(decoded.loop, doc.m_bRepeat ? "0" : c.format == Format::Gif ? "none" : "1");
            std::vector<ExpectedFrame> got;
            for (std::size_t k = 0; k < decoded.rgb.size(); ++k)
                got.push_back({decoded.rgb[k], decoded.durationsMs[k]});
            got = MergeRepeats(got);
            const std::vector<ExpectedFrame> played = PlayedFrames(doc, c.zoom);
            ASSERT_EQ(got.size(), played.size());
            for (std::size_t k = 0; k < got.size(); ++k) {
                EXPECT_EQ(got[k].durationMs, played[k].durationMs) << "frame " << k;
                EXPECT_TRUE(got[k].rgb == played[k].rgb) << "frame " << k << " differs";
            }
        }
        // The reference doc is dead from here; the next case opens its own document.
        App().CloseAllDocuments();
    }
}

TEST_F(ExportTest, TheOutputFollowsTheFormatAndTheViewsZoomComesFirst)
{
    CZAMMultiViewDoc& doc = OpenSample("walk.zam");
    // Two steps up take the view to zoom 3, which the dialog must offer first.
    ActiveView().OnZoomIn();
    ActiveView().OnZoomIn();
    QStringList outputs;
    int zoom = 0;
    Export({[&](QWidget& modal) {
        auto& dialog = static_cast<CExportDlg&>(modal);
        zoom = dialog.ZoomBox().value();
        // The order matters: the folder name drops .gif, WebP then has to add an extension to a
        // bare name, and going from Sheet to Apng keeps the same .png.
        for (Format format : {Format::Gif, Format::PngFrames, Format::Webp, Format::Sheet, Format::Apng}) {
            dialog.FormatBox().setCurrentIndex(dialog.FormatBox().findData(static_cast<int>(format)));
            outputs.append(dialog.OutputPath());
        }
        dialog.reject();
    }});
    EXPECT_EQ(zoom, 3);
    const QString base = QPath(dir / "walk");
    EXPECT_EQ(outputs, (QStringList{base + ".gif", base, base + ".webp", base + ".png", base + ".png"}));
    // OutputFor takes the path, the old format and the new one. The old extension is recognised in
    // capitals too, and .anim stays because it is not the old format's.
    EXPECT_EQ(CExportDlg::OutputFor("a/my.anim.GIF", Format::Gif, Format::PngFrames), "a/my.anim");
    EXPECT_EQ(CExportDlg::OutputFor("a/name", Format::Webp, Format::Gif), "a/name.gif");
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_TRUE(doc.m_bLoaded);
    // In the File menu of a document window, with its key.
    QAction* action = App().MainFrame().CommandAction(ID_FILE_EXPORT);
    EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    EXPECT_TRUE(App().MainFrame().menuBar()->actions().front()->menu()->actions().contains(action));
}

TEST_F(ExportTest, AnExistingOutputIsReplacedOnlyWhenTheUserSaysSo)
{
    OpenSample("walk.zam");
    // Four bytes that are not a GIF show whether the file was touched.
    const fs::path taken = Put("taken.gif", {'k', 'e', 'e', 'p'});
    // No: back to the dialog, which is then cancelled.
    ASSERT_EQ(Export({Choose(Format::Gif, 1, QPath(taken)), Press(QMessageBox::No), Dismiss}), 3);
    EXPECT_EQ(guitest::ReadFile(taken), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));

    QString question;
    ASSERT_EQ(Export({Choose(Format::Gif, 1, QPath(taken)),
                      [&](QWidget& modal) {
                          question = static_cast<QMessageBox&>(modal).text();
                          Press(QMessageBox::Yes)(modal);
                      }}),
              2);
    EXPECT_EQ(question, QPath(taken) + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(DecodeWithPillow(taken).format, "GIF");
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(ExportTest, FailuresNameTheOutputAndTheCause)
{
    CZAMMultiViewDoc& doc = OpenSample("walk.zam");
    // Export does not make the folder. The failure names the output path, and the details carry
    // the system's own words for the cause.
    const fs::path missing = dir / "no-such-folder" / "walk.webp";
    ASSERT_EQ(Export({Choose(Format::Webp, 1, QPath(missing))}), 1);
    ASSERT_EQ(messages.Messages(), std::vector<std::string>{kExportFailedMessage});
    EXPECT_EQ(messages.Files(), std::vector<std::string>{missing.string()});
    EXPECT_NE(messages.Details()[0].find("No such file or directory"), std::string::npos) << messages.Details()[0];

    // The file shown is never an output: said, then back to the dialog.
    messages.Clear();
    const fs::path shown = dir / "walk.zam";
    const std::vector<std::uint8_t> before = guitest::ReadFile(shown);
    // Two steps are needed, since the refusal brings the dialog back and the second step closes
    // it.
    ASSERT_EQ(Export({Choose(Format::Gif, 1, QPath(shown)), Dismiss}), 2);
    ASSERT_EQ(messages.Messages(), std::vector<std::string>{kExportFailedMessage});
    EXPECT_EQ(messages.Files(), std::vector<std::string>{shown.string()});
    EXPECT_EQ(guitest::ReadFile(shown), before);
    EXPECT_TRUE(doc.m_bLoaded);
}

TEST_F(ExportTest, ALongExportShowsItsProgressAndCancelLeavesNoFile)
{
    // Noise drawn at zoom 10 is meant to keep the export busy until the progress dialog appears.
    // The watch is set up before the export starts and presses Cancel when the dialog comes.
    const fs::path noise = Put("noise.tav", zamtest::TavNoiseStream(16));
    ASSERT_EQ(App().OpenDocumentFiles({QPath(noise)}), 1);
    guitest::ProgressWatch watch([](CProgressDlg& dialog) { QTest::mouseClick(&dialog.CancelButton(), Qt::LeftButton); });

    ASSERT_EQ(Export({Choose(Format::Webp, 10, QPath(dir / "noise.webp"))}), 1);

    ASSERT_EQ(watch.shown, 1) << "the export ended before its progress showed: make it longer";
    EXPECT_TRUE(watch.firstText.startsWith("Exporting to noise.webp")) << watch.firstText.toStdString();
    EXPECT_TRUE(messages.Messages().empty());
    // The whole folder is listed rather than noise.webp looked for, so a partly written file under
    // another name would be caught too.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"noise.tav"});
    // The cancelled work must have ended, not run on behind the window.
    EXPECT_EQ(CWorkerProgress::Running(), nullptr);
}

}  // namespace

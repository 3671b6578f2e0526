// The information dialog, opened by a right click on the view of a loaded
// document: its fields for each kind of document.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QTest>

#include "doc_template.h"
#include "gui_support.h"
#include "info_dlg.h"
#include "platform/dialog_units.h"
#include "main_frame.h"
#include "zam_app.h"
#include "zam_doc.h"
#include "zam_view.h"

namespace {

using guitest::FlushEvents;

// A copy of the dialog's texts, so that tests can compare them after the dialog has closed.
struct Shown {
    QString width, height, number, level, repeat, variable, palette, compression;
    bool compressionShown = false;
    QStringList delays;
    QString delayShown;
};

Shown ReadDialog(QWidget& modal)
{
    // The reference cast throws std::bad_cast if some other window came up, instead of reading
    // wrong controls.
    auto& dialog = dynamic_cast<CZAMInfoDlg&>(modal);
    auto text = [&dialog](int id) { return static_cast<QLineEdit*>(dialog.Control(id))->text(); };
    Shown shown;
    shown.width = text(CZAMInfoDlg::IDC_FRAME_WIDTH);
    shown.height = text(CZAMInfoDlg::IDC_FRAME_HEIGHT);
    shown.number = text(CZAMInfoDlg::IDC_FRAME_NUMBER);
    shown.level = text(CZAMInfoDlg::IDC_IMAGE_LEVEL);
    shown.repeat = text(CZAMInfoDlg::IDC_REPEAT);
    shown.variable = text(CZAMInfoDlg::IDC_VARIABLE_DELAY);
    shown.palette = text(CZAMInfoDlg::IDC_PALETTE_TYPE);
    shown.compression = text(CZAMInfoDlg::IDC_COMPRESSION);
    // isVisible also depends on the parent being shown, so this has to be read while the dialog is
    // up. The field and its label must both be visible to count.
    shown.compressionShown = dialog.Control(CZAMInfoDlg::IDC_COMPRESSION)->isVisible() &&
                             dialog.Control(CZAMInfoDlg::IDC_COMPRESSION_LABEL)->isVisible();
    auto* combo = static_cast<QComboBox*>(dialog.Control(CZAMInfoDlg::IDC_FRAME_DELAY));
    for (int i = 0; i < combo->count(); ++i)
        shown.delays.append(combo->itemText(i));
    shown.delayShown = combo->currentText();
    return shown;
}

// The numbers and delays are fed to the scripted front end and the file; level and the members
// after it are the texts and visibility expected back. Thus delays is input and listed is output.
struct InfoCase {
    const char* name;
    int bitsPerPixel, compressionByte, variableDelay, playOnce, paletteKind;
    std::vector<int> delays;
    QString level;
    bool compressionShown;
    QString compression, variable, repeat, palette;
    QStringList listed;
};

// googletest finds this overload by the argument's namespace and uses it to print the parameter in
// test output.
void PrintTo(const InfoCase& c, std::ostream* out)
{
    *out << c.name;
}

class InfoDialog : public testing::Test, public guitest::ViewerTest {
protected:
    // Loads a document with the properties of c and returns its view. The viewer must have been
    // started. Each document has three frames of 24 x 16, the values the field test expects.
    CZAMMultiView& Open(const InfoCase& c)
    {
        frontEnd.bitsPerPixel = c.bitsPerPixel;
        frontEnd.frameCount = 3;
        frontEnd.width = 24;
        frontEnd.height = 16;
        frontEnd.variableDelay = c.variableDelay;
        frontEnd.playOnce = c.playOnce;
        frontEnd.paletteKind = c.paletteKind;
        frontEnd.delays = c.delays;
        // Set before opening, so the load gets its answers from frontEnd. The viewer is destroyed
        // in ViewerTest's destructor body, before the frontEnd member goes, so the pointer stays
        // valid for it.
        App().Template().SetFrontEnd(&frontEnd);
        // Size, depth and delays come from the front end; of these bytes just the fifth changes
        // with the case, and the expected compression text follows it.
        const auto path = Put("info.zam", {'Z', 'A', 'M', 0x08,
                                           static_cast<std::uint8_t>(c.compressionByte), 0, 0, 0});
        // EXPECT, because ASSERT returns without a value and cannot be used in a function that
        // returns a reference.
        EXPECT_NE(App().OpenDocumentFile(guitest::QPath(path)), nullptr);
        FlushEvents();
        return ActiveView();
    }
};

class InfoDialogFields : public InfoDialog, public testing::WithParamInterface<InfoCase> {};

TEST_P(InfoDialogFields, ShowTheDocumentsProperties)
{
    const InfoCase& c = GetParam();
    ASSERT_TRUE(Start());
    CZAMMultiView& view = Open(c);
    Shown shown;
    // Made before the click, which does not return until the dialog is closed; without it the test
    // would hang there.
    guitest::ModalAnswer answer([&shown](QWidget& modal) { shown = ReadDialog(modal); });
    QTest::mouseClick(&view, Qt::RightButton, {}, QPoint(5, 5));
    ASSERT_TRUE(answer.answered);

    EXPECT_EQ(shown.width, "24");
    EXPECT_EQ(shown.height, "16");
    EXPECT_EQ(shown.number, "3");
    EXPECT_EQ(shown.level, c.level);
    EXPECT_EQ(shown.compressionShown, c.compressionShown);
    EXPECT_EQ(shown.compression, c.compression);
    EXPECT_EQ(shown.variable, c.variable);
    EXPECT_EQ(shown.repeat, c.repeat);
    EXPECT_EQ(shown.palette, c.palette);
    EXPECT_EQ(shown.delays, c.listed);
    // The first delay is the one selected on opening. value(0) would give an empty string for an
    // empty list, where indexing would be out of range.
    EXPECT_EQ(shown.delayShown, c.listed.value(0));
}

// With variableDelay 1 the list has one delay per frame, with 0 a single one, and playOnce 1 reads
// as repeat OFF. The compression text follows the byte at each depth (1 RLA, 2 MLZ, 0 and 7
// empty), but the line is expected to be visible only in the 8-bit rows.
INSTANTIATE_TEST_SUITE_P(
    ByDepth, InfoDialogFields,
    testing::Values(
        // A 1-bit animation plays every frame with the first delay, also when
        // it says its delays vary; the list shows what the document plays.
        InfoCase{"OneBit", 1, 1, 1, 0, 0, {5, 7, 9}, "Black/White", false, "RLA", "ON", "ON",
                 "No Palette", {"5", "5", "5"}},
        InfoCase{"TwoBitsHidesCompression", 2, 1, 0, 1, 2, {5, 7, 9}, "4Gray", false, "RLA",
                 "OFF", "OFF", "Grayscale Palette", {"5"}},
        InfoCase{"FourBitsHasNoLevelText", 4, 0, 1, 0, 3, {2, 3, 4}, "", false, "", "ON", "ON",
                 "Undefined", {"2", "3", "4"}},
        InfoCase{"EightBitsRla", 8, 1, 1, 0, 1, {2, 5, 1}, "256Color", true, "RLA", "ON", "ON",
                 "Include TAV Palette", {"2", "5", "1"}},
        InfoCase{"EightBitsMlz", 8, 2, 0, 0, 1, {5}, "256Color", true, "MLZ", "OFF", "ON",
                 "Include TAV Palette", {"5"}},
        InfoCase{"EightBitsOtherMark", 8, 7, 0, 0, 0, {3}, "256Color", true, "", "OFF", "ON",
                 "No Palette", {"3"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InfoDialog, TheMenuCommandOpensItToo)
{
    ASSERT_TRUE(Start());
    // Only the compression byte 2 and the delay 4 matter here; the expected texts stay empty
    // because this test does not compare them.
    Open({"", 8, 2, 0, 0, 0, {4}, "", false, "", "", "", "", {}});
    Shown shown;
    guitest::ModalAnswer answer([&shown](QWidget& modal) { shown = ReadDialog(modal); });
    App().MainFrame().CommandAction(32775)->trigger();
    ASSERT_TRUE(answer.answered);
    EXPECT_EQ(shown.compression, "MLZ");
    EXPECT_EQ(shown.delays, QStringList{"4"});
}

TEST_F(InfoDialog, ADocumentThatIsNotLoadedOpensNone)
{
    ASSERT_TRUE(Start());
    // Gives a document with a window and view but nothing loaded, which the check below confirms
    // before the dialog is asked for.
    ASSERT_NE(App().Template().OpenDocumentFile(QString()), nullptr);
    FlushEvents();
    EXPECT_FALSE(ActiveDocument().m_bLoaded);
    // If a dialog did open, this would close it and set answered, so the test would fail instead
    // of hanging.
    guitest::ModalAnswer answer([](QWidget&) {});
    QTest::mouseClick(&ActiveView(), Qt::RightButton, {}, QPoint(5, 5));
    App().MainFrame().CommandAction(32775)->trigger();
    FlushEvents();
    EXPECT_FALSE(answer.answered);
}

TEST_F(InfoDialog, PlaybackGoesOnBehindIt)
{
    ASSERT_TRUE(Start());
    CZAMMultiView& view = Open({"", 8, 0, 0, 0, 0, {1}, "", false, "", "", "", "", {}});
    CZAMMultiViewDoc& doc = *view.GetDocument();
    bool advanced = false;
    guitest::ModalAnswer answer([&](QWidget&) {
        const int before = doc.m_nCurrentFrame;
        // Runs the event loop inside the open dialog for up to 5 seconds. Any change of frame
        // counts, not just an increase, because a repeating animation goes back to its start.
        advanced = QTest::qWaitFor([&] { return doc.m_nCurrentFrame != before; }, 5000);
    });
    QTest::mouseClick(&view, Qt::RightButton, {}, QPoint(5, 5));
    ASSERT_TRUE(answer.answered);
    EXPECT_TRUE(advanced);
}

// Every control where its template's dialog units put it at the dialog's
// font, none overlapping another, and the compression line's text clear of
// the Close button below it.
TEST_F(InfoDialog, EveryControlSitsAtItsDialogUnits)
{
    CZAMInfoDlg dialog;
    // Filled by hand, with no viewer running. Level 8 is the depth at which the compression line
    // is shown.
    dialog.m_nLevel = 8;
    dialog.m_strCompression = QStringLiteral("MLZ");
    dialog.OnInitDialog();
    dialog.show();
    FlushEvents();
    // Measured from the dialog's own font, so the expected positions hold for whichever font the
    // system supplies.
    const CDialogUnits units(dialog.font());
    // Liberation Serif at 11 pixels, the metric twin of Times New Roman 8.
    if (QFontInfo(dialog.font()).family() == "Liberation Serif") {
        EXPECT_EQ(units.BaseX(), 6);
        EXPECT_EQ(units.BaseY(), 12);
    }
    // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
    // height: with a base of 6 by 12, 54 x 8 units become 81 x 12 pixels.
    EXPECT_EQ(dialog.size(), units.Size(187, 151));
    struct Placed {
        int id;
        QRect dlu;
    };
    const Placed fields[] = {
        {1, {78, 133, 31, 11}},     {1000, {69, 9, 33, 12}},   {1001, {123, 9, 33, 12}},
        {1002, {69, 25, 33, 12}},   {1003, {69, 41, 87, 12}},  {1004, {69, 57, 33, 12}},
        {1005, {69, 73, 33, 12}},   {1007, {69, 105, 61, 12}}, {1008, {69, 120, 61, 12}},
        {1009, {7, 118, 54, 8}},
    };
    // Each rectangle is compared with those before it, so every pair is tested once. The tightest
    // fit is field 1008, which ends at unit 132 while the button starts at 133.
    QList<QRect> taken;
    for (const Placed& placed : fields) {
        const QRect expected = units.Rect(placed.dlu.x(), placed.dlu.y(), placed.dlu.width(),
                                          placed.dlu.height());
        EXPECT_EQ(dialog.Control(placed.id)->geometry(), expected) << placed.id;
        for (const QRect& other : std::as_const(taken))
            EXPECT_FALSE(other.intersects(expected)) << placed.id;
        taken.append(expected);
    }
    // Kept out of the table because only its position and width are compared, not its height.
    const QWidget& combo = *dialog.Control(CZAMInfoDlg::IDC_FRAME_DELAY);
    EXPECT_EQ(combo.pos(), QPoint(units.X(69), units.Y(87)));
    EXPECT_EQ(combo.width(), units.X(34));

    // The text of the compression field ends above the button's top edge.
    const QWidget& compression = *dialog.Control(CZAMInfoDlg::IDC_COMPRESSION);
    // One pixel for the field's border plus the font's line height estimates where the text ends.
    const int textBottom = compression.y() + 1 + compression.fontMetrics().height();
    EXPECT_LT(textBottom, dialog.Control(1)->y());
    EXPECT_LE(compression.geometry().bottom(), dialog.Control(1)->y());
}

TEST_F(InfoDialog, UsesTimesNewRomanOrItsMetricTwin)
{
    CZAMInfoDlg dialog;
    // QFontInfo names the font really in use after substitution, while the QFont itself would just
    // repeat the family asked for.
    const QString family = QFontInfo(dialog.font()).family();
    EXPECT_TRUE(family == "Times New Roman" || family == "Liberation Serif") << family.toStdString();
}

}  // namespace

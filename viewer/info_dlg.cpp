/*
 * Shows a snapshot of a document's properties. ShowInfoDialog builds the dialog, FillFromDocument
 * copies and words the values into members, and OnInitDialog moves them into the controls before
 * the dialog runs. The order matters, because OnInitDialog reads only the members, not the
 * document. Controls are found again by an object name made from their identifier, so the
 * constructor, Control and UpdateData must all go through InfoControlName.
 */
#include "info_dlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

#include "platform/dialog_units.h"
#include "zam_doc.h"

namespace {

constexpr int kDialogWidth = 187;
constexpr int kDialogHeight = 151;
constexpr int IDOK = 1;

// A depth without a name gives an empty string, which leaves the field blank rather than showing
// an error.
QString InfoImageLevel(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1: return QStringLiteral("Black/White");
    case 2: return QStringLiteral("4Gray");
    case 8: return QStringLiteral("256Color");
    default: return QString();  // 4 bits per pixel included
    }
}

QString InfoPaletteType(int paletteType)
{
    switch (paletteType) {
    case 0: return QStringLiteral("No Palette");
    case 1: return QStringLiteral("Include TAV Palette");
    case 2: return QStringLiteral("Grayscale Palette");
    default: return QStringLiteral("Undefined");
    }
}

QString InfoCompression(int compression)
{
    switch (compression) {
    case 1: return QStringLiteral("RLA");
    case 2: return QStringLiteral("MLZ");
    default: return QString();
    }
}

QString InfoOnOff(bool on)
{
    return on ? QStringLiteral("ON") : QStringLiteral("OFF");
}

// The single link between an identifier and its widget: 1003 becomes "control1003". A control that
// is not given this name cannot be found by Control.
QString InfoControlName(int id)
{
    return QStringLiteral("control%1").arg(id);
}

}  // namespace

CZAMInfoDlg::CZAMInfoDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("ZAM Information Dialog"));
    setFont(DialogFont(QStringLiteral("Times New Roman"), 8,
                       {QStringLiteral("Liberation Serif"), QStringLiteral("Tinos"),
                        QStringLiteral("DejaVu Serif")}));
    // Dialog units are measured from the font, so the font has to be set before this line.
    // AddField and AddLabel build their own units from the same font and therefore agree with
    // these.
    const CDialogUnits units(font());
    setFixedSize(units.Size(kDialogWidth, kDialogHeight));

    const Qt::Alignment right = Qt::AlignRight | Qt::AlignTop;
    AddLabel(QStringLiteral("Frame Size"), right, 7, 9, 54, 8);
    AddField(IDC_FRAME_WIDTH, 69, 9, 33, 12);
    AddLabel(QStringLiteral("X"), Qt::AlignLeft | Qt::AlignTop, 108, 11, 8, 8);
    AddField(IDC_FRAME_HEIGHT, 123, 9, 33, 12);
    AddLabel(QStringLiteral("Frame Number"), right, 7, 24, 54, 8);
    AddField(IDC_FRAME_NUMBER, 69, 25, 33, 12);
    AddLabel(QStringLiteral("Image Level"), right, 7, 41, 54, 8);
    AddField(IDC_IMAGE_LEVEL, 69, 41, 87, 12);
    AddLabel(QStringLiteral("Repeat"), right, 7, 57, 54, 8);
    AddField(IDC_REPEAT, 69, 57, 33, 12);
    AddLabel(QStringLiteral("Variable Delay"), right, 7, 73, 54, 8);
    AddField(IDC_VARIABLE_DELAY, 69, 73, 33, 12);
    AddLabel(QStringLiteral("Frame Delay"), right, 7, 89, 54, 8);

    // An editable drop-down list, unsorted; what is typed is never added.
    m_comboDelay = new QComboBox(this);
    m_comboDelay->setObjectName(InfoControlName(IDC_FRAME_DELAY));
    m_comboDelay->setEditable(true);
    m_comboDelay->setInsertPolicy(QComboBox::NoInsert);
    m_comboDelay->setFocusPolicy(Qt::StrongFocus);
    // The template's 51 units of height hold the closed box and its list.
    const int comboHeight = m_comboDelay->sizeHint().height();
    m_comboDelay->setGeometry(units.X(69), units.Y(87), units.X(34), comboHeight);
    // The rows that fit below the closed box, at least one. If 51 units came to 83 pixels, the box
    // to 22 and a text line to 13, the list would show 61 / 13 = 4 rows.
    m_comboDelay->setMaxVisibleItems(
        std::max(1, (units.Y(51) - comboHeight) / std::max(1, fontMetrics().height())));

    AddLabel(QStringLiteral("Palette Type"), right, 7, 105, 54, 8);
    AddField(IDC_PALETTE_TYPE, 69, 105, 61, 12);
    // This label alone gets a control name, because OnInitDialog has to find it to hide it
    // together with its field.
    AddLabel(QStringLiteral("Compression"), right, 7, 118, 54, 8)
        ->setObjectName(InfoControlName(IDC_COMPRESSION_LABEL));
    AddField(IDC_COMPRESSION, 69, 120, 61, 12);

    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(InfoControlName(IDOK));
    close->setDefault(true);
    close->setGeometry(units.Rect(78, 133, 31, 11));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // The button comes first in the template: it takes the focus, then the list.
    setTabOrder(close, m_comboDelay);
    close->setFocus();
}

QLineEdit* CZAMInfoDlg::AddField(int id, int x, int y, int cx, int cy)
{
    auto* field = new QLineEdit(this);
    field->setObjectName(InfoControlName(id));
    field->setReadOnly(true);
    field->setFrame(false);
    field->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Reached by a click, never by tabbing; shown on the dialog's own colour.
    field->setFocusPolicy(Qt::ClickFocus);
    QPalette colours = field->palette();
    // A read-only line edit would otherwise keep the background of an input field; taking the
    // window colour makes it look like plain text that can still be selected and copied.
    colours.setColor(QPalette::Base, colours.color(QPalette::Window));
    field->setPalette(colours);
    field->setGeometry(CDialogUnits(font()).Rect(x, y, cx, cy));
    return field;
}

QLabel* CZAMInfoDlg::AddLabel(const QString& text, Qt::Alignment align, int x, int y, int cx,
                              int cy)
{
    auto* label = new QLabel(text, this);
    label->setAlignment(align);
    label->setGeometry(CDialogUnits(font()).Rect(x, y, cx, cy));
    return label;
}

QWidget* CZAMInfoDlg::Control(int id) const
{
    // Null when no direct child has that name. OnInitDialog and UpdateData use the result
    // unchecked, so each identifier they pass must belong to a control made in the constructor.
    return findChild<QWidget*>(InfoControlName(id), Qt::FindDirectChildrenOnly);
}

void CZAMInfoDlg::FillFromDocument(const CZAMMultiViewDoc& document)
{
    m_nFrameWidth = document.m_nWidth;
    m_nFrameHeight = document.m_nHeight;
    m_nLevel = document.m_nBitsPerPixel;
    m_strImageLevel = InfoImageLevel(document.m_nBitsPerPixel);
    m_nFrameNumber = document.m_nFrameCount;
    m_strRepeat = InfoOnOff(document.m_bRepeat);
    m_delayList.clear();
    // With variable delays the list gets one entry per frame, cut to the shorter of the two
    // counts: 12 delays for 10 frames give 10 entries. A negative frame count is raised to 0
    // first, since cast to size_t it would become huge and let the whole list through.
    if (document.m_nVariableDelay != 0) {
        m_strVariableDelay = InfoOnOff(true);
        const std::size_t count = std::min(document.m_delays.size(),
                                           static_cast<std::size_t>(std::max(m_nFrameNumber, 0)));
        m_delayList.assign(document.m_delays.begin(), document.m_delays.begin() + count);
    } else {
        m_strVariableDelay = InfoOnOff(false);
        // With a fixed delay only the first value counts; an empty delay list leaves the box
        // empty.
        if (!document.m_delays.empty())
            m_delayList.push_back(document.m_delays.front());
    }
    m_strPaletteType = InfoPaletteType(document.m_nPaletteType);
    m_strCompression = InfoCompression(document.m_nCompression);
}

void CZAMInfoDlg::OnInitDialog()
{
    m_comboDelay->clear();
    for (std::int32_t delay : m_delayList)
        m_comboDelay->addItem(QString::number(delay));
    // Index -1 selects nothing, which is the only valid choice for an empty list.
    m_comboDelay->setCurrentIndex(m_delayList.empty() ? -1 : 0);

    // m_nLevel holds the bits per pixel, so FillFromDocument must have run before this.
    const bool compressionShown = m_nLevel == 8;
    Control(IDC_COMPRESSION_LABEL)->setVisible(compressionShown);
    Control(IDC_COMPRESSION)->setVisible(compressionShown);
    UpdateData();
}

void CZAMInfoDlg::UpdateData()
{
    auto show = [this](int id, const QString& text) {
        // The cast is unchecked: show may be given only identifiers made by AddField, not the
        // delay box or the compression label.
        auto* field = static_cast<QLineEdit*>(Control(id));
        field->setText(text);
        // setText leaves the cursor at the end, which would scroll a long text so that its
        // beginning is out of sight.
        field->setCursorPosition(0);
    };
    show(IDC_FRAME_NUMBER, QString::number(m_nFrameNumber));
    show(IDC_FRAME_HEIGHT, QString::number(m_nFrameHeight));
    show(IDC_REPEAT, m_strRepeat);
    show(IDC_VARIABLE_DELAY, m_strVariableDelay);
    show(IDC_FRAME_WIDTH, QString::number(m_nFrameWidth));
    show(IDC_PALETTE_TYPE, m_strPaletteType);
    show(IDC_COMPRESSION, m_strCompression);
    show(IDC_IMAGE_LEVEL, m_strImageLevel);
}

void ShowInfoDialog(const CZAMMultiViewDoc& document, QWidget* parent)
{
    if (!document.m_bLoaded)
        return;
    CZAMInfoDlg dialog(parent);
    dialog.FillFromDocument(document);
    dialog.OnInitDialog();
    // Playback goes on behind it: the dialog's own event loop keeps timers running.
    dialog.exec();
}

/*
 * Lets the user pick a format, a zoom and an output path, and keeps the path's extension in step
 * with the format. One table, kChoices, feeds the format box and the filter of the file dialog.
 * m_shownFormat remembers which format the path was last fitted to, so that a change of format
 * knows which extension to take off. The caller reads the Chosen getters and OutputPath after the
 * dialog is accepted; whether the output may be replaced is decided there, not here.
 */
#include "export_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

using zamexport::Format;

namespace {

struct FormatChoice {
    Format format;
    const char* text;
    const char* filter;  // for the file dialog
};

// The first entry is the format offered at first: the box starts on it and the constructor takes
// m_shownFormat from it, so the two agree.
const FormatChoice kChoices[] = {
    {Format::Gif, QT_TRANSLATE_NOOP("CExportDlg", "Animated GIF (.gif)"), "GIF (*.gif)"},
    {Format::Apng, QT_TRANSLATE_NOOP("CExportDlg", "Animated PNG (.png)"), "APNG (*.png)"},
    {Format::Webp, QT_TRANSLATE_NOOP("CExportDlg", "Animated WebP (.webp)"), "WebP (*.webp)"},
    {Format::PngFrames, QT_TRANSLATE_NOOP("CExportDlg", "PNG frames (a folder)"), ""},
    {Format::Sheet, QT_TRANSLATE_NOOP("CExportDlg", "Sprite sheet (.png and .json)"), "PNG (*.png)"},
};

// Asks the library for the output of a dummy name and keeps the extension, so no second list of
// extensions is needed here. It is empty for a format whose output has none.
QString FormatExtension(Format format)
{
    return QString::fromStdString(zamexport::ExportOutputPath("x", format).extension().string());
}

}  // namespace

CExportDlg::CExportDlg(const QString& documentPath, int zoom, QWidget* parent)
    : QDialog(parent), m_documentFolder(QFileInfo(documentPath).absolutePath()),
      m_shownFormat(kChoices[0].format), m_pFormat(new QComboBox(this)), m_pZoom(new QSpinBox(this)),
      m_pOutput(new QLineEdit(this))
{
    setWindowTitle(tr("Export Animation"));
    setObjectName(QStringLiteral("ExportDialog"));
    for (const FormatChoice& choice : kChoices)
        m_pFormat->addItem(tr(choice.text), static_cast<int>(choice.format));
    m_pZoom->setRange(zamexport::kMinZoom, zamexport::kMaxZoom);
    m_pZoom->setValue(std::clamp(zoom, zamexport::kMinZoom, zamexport::kMaxZoom));
    m_pZoom->setSuffix(QStringLiteral("×"));
    const QString name = QFileInfo(documentPath).fileName();
    m_pOutput->setText(QDir::toNativeSeparators(QDir(m_documentFolder).filePath(
        QString::fromStdString(zamexport::ExportOutputPath(name.toStdString(), m_shownFormat).string()))));
    m_pOutput->setMinimumWidth(m_pOutput->fontMetrics().averageCharWidth() * 48);

    auto* browse = new QPushButton(tr("&Browse..."), this);
    auto* output = new QHBoxLayout;
    output->addWidget(m_pOutput, 1);
    output->addWidget(browse);
    auto* form = new QFormLayout;
    form->addRow(tr("&Format:"), m_pFormat);
    form->addRow(tr("&Zoom:"), m_pZoom);
    auto* outputLabel = new QLabel(tr("&Save as:"), this);
    outputLabel->setBuddy(m_pOutput);
    form->addRow(outputLabel, output);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_pExport = buttons->addButton(tr("&Export"), QDialogButtonBox::AcceptRole);
    m_pExport->setDefault(true);
    m_pFormat->setFocus();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // Connected only after the box is filled, since adding the first item changes the current
    // index. The handler of textChanged uses m_pExport, which must exist by then.
    connect(m_pFormat, &QComboBox::currentIndexChanged, this, &CExportDlg::OnFormatChanged);
    connect(browse, &QPushButton::clicked, this, &CExportDlg::OnBrowse);
    connect(m_pOutput, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_pExport->setEnabled(!text.trimmed().isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

Format CExportDlg::ChosenFormat() const
{
    return static_cast<zamexport::Format>(m_pFormat->currentData().toInt());
}

int CExportDlg::ChosenZoom() const
{
    return m_pZoom->value();
}

QString CExportDlg::OutputPath() const
{
    const QString typed = QDir::fromNativeSeparators(m_pOutput->text().trimmed());
    // An absolute path stays as typed; a relative one starts at the document's folder. With the
    // folder /anim, "../gifs/a.gif" gives /gifs/a.gif.
    return QDir::cleanPath(QDir(m_documentFolder).absoluteFilePath(typed));
}

QString CExportDlg::OutputFor(const QString& path, zamexport::Format from, zamexport::Format to)
{
    QString output = path;
    const QString old = FormatExtension(from);
    // From GIF to WebP, "walk.GIF" loses 4 characters and becomes "walk.webp". A name with another
    // ending, such as "walk.old", keeps it and becomes "walk.old.webp".
    if (!old.isEmpty() && output.endsWith(old, Qt::CaseInsensitive))
        output.chop(old.size());
    return output + FormatExtension(to);
}

void CExportDlg::OnFormatChanged()
{
    const zamexport::Format chosen = ChosenFormat();
    // m_shownFormat must still hold the previous format here; updated first, the old extension
    // would not be found and the new one would be added behind it.
    m_pOutput->setText(OutputFor(m_pOutput->text().trimmed(), m_shownFormat, chosen));
    m_shownFormat = chosen;
}

void CExportDlg::OnBrowse()
{
    // The result is used without a check for the end: the box is filled from this same table, so
    // its current format is found.
    const auto* choice = std::find_if(std::begin(kChoices), std::end(kChoices),
                                      [this](const FormatChoice& c) { return c.format == ChosenFormat(); });
    // The dialog does not ask about an existing file: the export does, for
    // a name typed as much as for one chosen here.
    const QString chosen = QFileDialog::getSaveFileName(
        this, windowTitle(), OutputPath(), QString::fromLatin1(choice->filter), nullptr,
        QFileDialog::DontConfirmOverwrite);
    // An empty name means the file dialog was cancelled; the path typed before stays.
    if (!chosen.isEmpty())
        m_pOutput->setText(QDir::toNativeSeparators(chosen));
}

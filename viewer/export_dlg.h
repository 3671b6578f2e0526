// "Export Animation": the format (animated GIF, APNG, animated WebP, a folder
// of PNG frames, a sprite sheet), the zoom factor and where the output goes.
// The output's name follows the format chosen (x.gif, x.png, x.webp, the
// folder x) until the user names it otherwise.
#pragma once

#include <QDialog>
#include <QString>

#include <zamexport/export.h>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

class CExportDlg final : public QDialog {
    Q_OBJECT

public:
    // documentPath: the file shown, whose folder and name the output takes
    // at first; zoom: the view's.
    CExportDlg(const QString& documentPath, int zoom, QWidget* parent = nullptr);

    zamexport::Format ChosenFormat() const;
    int ChosenZoom() const;
    // As typed, made absolute against the document's folder.
    QString OutputPath() const;

    QComboBox& FormatBox() const { return *m_pFormat; }
    QSpinBox& ZoomBox() const { return *m_pZoom; }
    QLineEdit& OutputEdit() const { return *m_pOutput; }
    QPushButton& ExportButton() const { return *m_pExport; }

    // The output of a name for a format: its extension replaced by the
    // format's, or dropped for a folder of frames.
    static QString OutputFor(const QString& path, zamexport::Format from, zamexport::Format to);

private:
    void OnFormatChanged();
    void OnBrowse();

    QString m_documentFolder;
    zamexport::Format m_shownFormat;
    QComboBox* m_pFormat;
    QSpinBox* m_pZoom;
    QLineEdit* m_pOutput;
    QPushButton* m_pExport = nullptr;
};

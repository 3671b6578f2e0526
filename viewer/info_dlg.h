// The "ZAM Information Dialog": the loaded document's properties in read-only
// fields, laid out in dialog units as its template gives them.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <vector>

class CZAMMultiViewDoc;
class QComboBox;
class QLabel;
class QLineEdit;

class CZAMInfoDlg final : public QDialog {
    Q_OBJECT

public:
    enum ControlId {
        IDC_FRAME_WIDTH = 1000,
        IDC_FRAME_HEIGHT = 1001,
        IDC_FRAME_NUMBER = 1002,
        IDC_IMAGE_LEVEL = 1003,
        IDC_REPEAT = 1004,
        IDC_VARIABLE_DELAY = 1005,
        IDC_FRAME_DELAY = 1006,
        IDC_PALETTE_TYPE = 1007,
        IDC_COMPRESSION = 1008,
        IDC_COMPRESSION_LABEL = 1009,
    };

    explicit CZAMInfoDlg(QWidget* parent = nullptr);

    // Takes the document's properties into the members (what ShowInfoDialog
    // does before running the dialog).
    void FillFromDocument(const CZAMMultiViewDoc& document);
    // Fills the delay list, shows the compression line for 8 bits per pixel
    // only, and shows the members in the fields.
    void OnInitDialog();

    // A control by its template identifier ("Close" is 1), for those who
    // look at the dialog from outside.
    QWidget* Control(int id) const;

    std::vector<std::int32_t> m_delayList;
    int m_nLevel = 0;
    int m_nFrameNumber = 0;
    int m_nFrameHeight = 0;
    QString m_strRepeat;
    QString m_strVariableDelay;
    int m_nFrameWidth = 0;
    QString m_strPaletteType;
    QString m_strCompression;
    QString m_strImageLevel;

private:
    QLineEdit* AddField(int id, int x, int y, int cx, int cy);
    QLabel* AddLabel(const QString& text, Qt::Alignment align, int x, int y, int cx, int cy);
    void UpdateData();

    QComboBox* m_comboDelay = nullptr;
};

// Shows the dialog for a loaded document, modally, over parent; nothing is
// read back. Does nothing for a document that is not loaded.
void ShowInfoDialog(const CZAMMultiViewDoc& document, QWidget* parent);

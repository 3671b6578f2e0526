// File > Export Animation...: the export dialog, a question before an
// existing output is replaced, the export written on a worker thread with its
// progress, and a message naming the output and the cause when it fails.
#pragma once

#include <QString>
#include <QStringList>

class CZAMMultiViewDoc;
class QWidget;

// The message of an export that failed; the output and the cause come with it.
inline constexpr char kExportFailedMessage[] = "The animation could not be exported.";

struct CExportOutcome {
    bool written = false;
    QString output;
    QStringList warnings;  // such as frames of delay 0 written as 100 ms
};

// parent: the main window. The document's own file (documentPath) is never
// an output. zoom: the view's, offered first.
CExportOutcome ExportAnimation(QWidget& parent, const CZAMMultiViewDoc& document,
                               const QString& documentPath, int zoom);

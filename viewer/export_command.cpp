/*
 * Runs the export from question to result. ExportAnimation loops over one dialog until the chosen
 * output is not the file shown and either creates no existing file or has a Yes to replace it. It
 * then copies the frames, writes them through a progress object and turns the library's status
 * into an outcome. A default outcome, with written false, stands for giving up, cancelling and
 * failing alike; failures have already been shown through the message sink by then, so the caller
 * has nothing to report.
 */
#include "export_command.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include <zamexport/export.h>

#include "doc_export.h"
#include "export_dlg.h"
#include "platform/message_sink.h"
#include "platform/worker_progress.h"

namespace {

void ExportShowFailure(const QString& output, const std::string& cause)
{
    CurrentMessageSink().ShowFileMessages(
        {{QDir::toNativeSeparators(output).toStdString(), kExportFailedMessage, cause}});
}

// The files the output would create that exist already.
QStringList ExportExistingFiles(const std::vector<std::filesystem::path>& files)
{
    QStringList existing;
    for (const auto& file : files) {
        const QFileInfo info(QString::fromStdString(file.string()));
        // exists() follows a link and is false for one whose target is gone; isSymLink() catches
        // that case, so the user is asked about it too.
        if (info.exists() || info.isSymLink())
            existing.append(QDir::toNativeSeparators(info.filePath()));
    }
    return existing;
}

bool ExportIsFileShown(const std::vector<std::filesystem::path>& files, const QString& documentPath)
{
    const QFileInfo shown(documentPath);
    for (const auto& file : files) {
        const QFileInfo info(QString::fromStdString(file.string()));
        // Absolute paths match by spelling, even for a file not on disk. Canonical paths also
        // match through links, but are empty for a missing file, hence the exists() check: without
        // it two missing files would compare equal.
        if (info.absoluteFilePath() == shown.absoluteFilePath() ||
            (info.exists() && info.canonicalFilePath() == shown.canonicalFilePath()))
            return true;
    }
    return false;
}

}  // namespace

CExportOutcome ExportAnimation(QWidget& parent, const CZAMMultiViewDoc& document,
                               const QString& documentPath, int zoom)
{
    CExportDlg dialog(documentPath, zoom, &parent);
    zamexport::ExportOptions options;
    QString output;
    zamexport::Format format{};
    // Back to the dialog until the user exports or gives up.
    for (;;) {
        // The same dialog object is run again after a refusal, so the user's format, zoom and path
        // are still there to change.
        if (dialog.exec() != QDialog::Accepted)
            return {};
        format = dialog.ChosenFormat();
        options.zoom = dialog.ChosenZoom();
        output = dialog.OutputPath();
        const auto files = zamexport::ExportOutputFiles(QFile::encodeName(output).toStdString(), format);
        if (ExportIsFileShown(files, documentPath)) {
            ExportShowFailure(output, "it is the file shown, which is never written");
            continue;
        }
        const QStringList existing = ExportExistingFiles(files);
        // Set anew in each round, so a No leaves nothing behind. It stays false when nothing
        // existed, which lets a file that appears later come back as Skipped.
        options.force = !existing.isEmpty();
        if (existing.isEmpty() ||
            QMessageBox::question(&parent, dialog.windowTitle(),
                                  QObject::tr("%1 already exists.\nDo you want to replace it?")
                                      .arg(existing.join(QObject::tr(" and "))),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes)
            break;
    }

    // A copy of the frames: the document may change while the export is written.
    const CDocExportAnimation animation(document);
    const QString name = QFileInfo(output).fileName();
    CWorkerProgress progress(&parent, QApplication::applicationName(), [name](int done, int total) {
        QString text = QObject::tr("Exporting to %1").arg(name);
        // While the total is still 0 only the first line is shown.
        if (total > 0)
            text += '\n' + QObject::tr("%1 of %2 frames written").arg(done).arg(total);
        return text;
    });
    zamexport::ExportResult result;
    progress.Run([&](const CWorkerProgress::Report& report) {
        options.progress = report;
        result = zamexport::ExportWrite(animation.View(), format, QFile::encodeName(output).toStdString(), options);
    });

    switch (result.status) {
    case zamexport::ExportResult::Status::Written:
        break;
    case zamexport::ExportResult::Status::Skipped:
        // Made by someone else after the question.
        ExportShowFailure(output, QDir::toNativeSeparators(output).toStdString() + " exists already");
        return {};
    case zamexport::ExportResult::Status::Failed:
        // A cancel is the user's own wish, so it returns without a message.
        if (result.error != zamexport::kExportCancelled)
            ExportShowFailure(output, result.error);
        return {};
    }
    CExportOutcome outcome{true, output, {}};
    for (const std::string& warning : result.warnings)
        outcome.warnings.append(QString::fromStdString(warning));
    return outcome;
}

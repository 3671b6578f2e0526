#include "platform/message_box_sink.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

void MessageBoxSink::ShowMessage(std::string_view text, std::string_view detail)
{
    QMessageBox box(QMessageBox::Warning, QApplication::applicationName(),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    if (!detail.empty())
        box.setDetailedText(QString::fromUtf8(detail.data(), static_cast<qsizetype>(detail.size())));
    box.exec();
}

#include "platform/message_box_sink.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

void MessageBoxSink::ShowMessage(std::string_view text)
{
    QMessageBox box(QMessageBox::Warning, QApplication::applicationName(),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

/*
 * Shows messages in modal boxes, blocking in exec() until the user closes them. A group of file
 * messages is folded into one box, laid out by whether its texts agree.
 */
#include "platform/message_box_sink.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

void MessageBoxSink::ShowMessage(std::string_view text, std::string_view detail)
{
    QMessageBox box(QMessageBox::Warning, QApplication::applicationName(),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                    QMessageBox::Ok, QApplication::activeWindow());
    // Plain text keeps characters such as < in a message from being read as markup.
    box.setTextFormat(Qt::PlainText);
    if (!detail.empty())
        box.setDetailedText(QString::fromUtf8(detail.data(), static_cast<qsizetype>(detail.size())));
    box.exec();
}

void MessageBoxSink::ShowFileMessages(const std::vector<FileMessage>& messages)
{
    if (messages.empty())
        return;
    auto qt = [](const std::string& text) { return QString::fromStdString(text); };
    const FileMessage& first = messages.front();
    // When all texts agree, the heading says it once and the names stand alone; otherwise each
    // name carries its own text, trimmed so that a closing line feed does not leave a gap in the
    // list.
    bool oneText = true;
    for (const FileMessage& message : messages)
        oneText = oneText && message.text == first.text;
    QStringList names;
    QStringList causes;
    for (const FileMessage& message : messages) {
        names.append(oneText ? qt(message.file)
                             : qt(message.file) + QStringLiteral(": ") + qt(message.text).trimmed());
        // With a single file the cause needs no name in front.
        if (!message.detail.empty())
            causes.append(messages.size() > 1 ? qt(message.file) + QStringLiteral(": ") + qt(message.detail)
                                              : qt(message.detail));
    }
    QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), qt(first.text),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(names.join('\n'));
    if (!causes.isEmpty())
        box.setDetailedText(causes.join('\n'));
    box.exec();
}

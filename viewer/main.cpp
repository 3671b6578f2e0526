// zamview: plays ZAM and TAV animations in a multiple-document window.
#include <QApplication>

#include <cstdio>

#include "platform/command_line.h"
#include "platform/message_box_sink.h"
#include "platform/running_instance.h"
#include "zam_app.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZAMMultiView"));
    QApplication::setApplicationVersion(QStringLiteral(ZAMVIEW_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(ZAMVIEW_APP_ID));

    // QApplication is made first because it takes Qt's own options out of the arguments. Help,
    // version and errors end here, before any window exists; a wrong command line returns 2, a
    // failed start 1.
    const CCommandLineInfo commandLine = ParseCommandLine(QApplication::arguments());
    switch (commandLine.m_nShellCommand) {
    case CCommandLineInfo::ShowHelp:
        std::fputs(qPrintable(commandLine.m_strHelp), stdout);
        return 0;
    case CCommandLineInfo::ShowVersion:
        std::printf("zamview %s\n", ZAMVIEW_VERSION);
        return 0;
    case CCommandLineInfo::Error:
        std::fprintf(stderr, "zamview: %s\n%s", qPrintable(commandLine.m_strError),
                     qPrintable(commandLine.m_strHelp));
        return 2;
    default:
        break;
    }

    // A viewer already running on this desktop opens the files itself.
    CRunningInstance instance(QStringLiteral(ZAMVIEW_APP_ID));
    // Both must hold to leave: if another viewer runs but does not take the files, this one goes
    // on and opens them itself.
    if (instance.Register() == CRunningInstance::Registration::AnotherRuns &&
        instance.HandOver(commandLine.m_files))
        return 0;

    MessageBoxSink messageBoxes;
    // In place before the application object, so that messages shown during InitInstance reach it;
    // destroyed after that object, in reverse order of declaration.
    const ScopedMessageSink sink(messageBoxes);
    CZAMMultiViewApp app;
    if (!app.InitInstance(commandLine))
        return 1;
    instance.SetOpenHandler([&app](const QStringList& paths) { app.OnActivateRequest(paths); });
    return QApplication::exec();
}

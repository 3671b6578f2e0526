/*
 * Turns the argument list into one request and the data that goes with it. The options are
 * declared first, then checked in a fixed order: parse failure, help, version, and last the file
 * names. The first check that matches decides, so files named beside --help are not passed on.
 */
#include "platform/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

CCommandLineInfo ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QCoreApplication::translate("zamview", "Plays ZAM and TAV animations."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QCoreApplication::translate("zamview", "Files to open."),
                                 QStringLiteral("[FILE...]"));

    CCommandLineInfo info;
    // Taken once everything is declared, so the text is complete, and before parsing, so an error
    // result carries it too.
    info.m_strHelp = parser.helpText();
    if (!parser.parse(arguments)) {
        info.m_nShellCommand = CCommandLineInfo::Error;
        info.m_strError = parser.errorText();
        return info;
    }
    if (parser.isSet(help)) {
        info.m_nShellCommand = CCommandLineInfo::ShowHelp;
        return info;
    }
    if (parser.isSet(version)) {
        info.m_nShellCommand = CCommandLineInfo::ShowVersion;
        return info;
    }
    info.m_files = parser.positionalArguments();
    info.m_nShellCommand = info.m_files.isEmpty() ? CCommandLineInfo::FileNew
                                                  : CCommandLineInfo::FileOpen;
    return info;
}

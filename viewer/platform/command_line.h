// What the command line asks of the program at start-up.
#pragma once

#include <QString>
#include <QStringList>

struct CCommandLineInfo {
    enum Request {
        FileNew,   // no file named: start with no document window
        FileOpen,  // open every file named, in order
        ShowHelp,  // --help: print the usage and end
        ShowVersion,
        Error,  // an unknown option: print m_strError and the usage, end with status 2
    };
    Request m_nShellCommand = FileNew;
    QStringList m_files;
    QString m_strError;
    QString m_strHelp;
};

// Parses the program's arguments (arguments[0] is the program) with
// QCommandLineParser; never prints or exits by itself.
CCommandLineInfo ParseCommandLine(const QStringList& arguments);

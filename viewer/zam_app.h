// The application: starts the viewer with no document window (or with the
// files the command line names), keeps the recent-file list, and carries the
// commands that belong to no window: open, recent files, save, About.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include "platform/app_settings.h"
#include "platform/command_line.h"

class CMainFrame;
class CMultiDocTemplate;
class CZAMMultiViewDoc;

class CZAMMultiViewApp final : public QObject {
    Q_OBJECT

public:
    CZAMMultiViewApp();
    ~CZAMMultiViewApp() override;

    // Start-up; false when the program is to end (a file named on the command
    // line could not be opened, none of several could, or no new document
    // could be made).
    bool InitInstance(const CCommandLineInfo& commandLine);

    // Opens a file as the file dialog, the recent-file list, the command line
    // and dropped files do; null when it failed (the document said why).
    CZAMMultiViewDoc* OpenDocumentFile(const QString& path);
    // Opens files chosen together (command line, drop, the file dialog, a
    // request from another start of the program); several new windows are
    // cascaded so that each can be seen. The number of files that opened.
    int OpenDocumentFiles(const QStringList& paths);
    // Another start of the program (through the desktop's session bus) asks
    // this one to show itself and open files, if any.
    void OnActivateRequest(const QStringList& paths);
    void CloseAllDocuments();
    // Writes the recent-file list into the settings.
    void SaveStdProfileSettings();

    void OnFileOpen();
    void OnOpenRecentFile(int index);
    // Ctrl+S: the document has no stored form; the request writes nothing.
    void OnFileSave();
    void OnAppAbout();

    CMainFrame& MainFrame() const { return *m_pMainFrame; }
    CMultiDocTemplate& Template() const { return *m_pDocTemplate; }
    const CRecentFileList& RecentFiles() const { return m_recentFiles; }

private:
    void AddToRecentFileList(const QString& path);

    CRecentFileList m_recentFiles{4};
    std::unique_ptr<CMainFrame> m_pMainFrame;
    CMultiDocTemplate* m_pDocTemplate = nullptr;  // owned by the main frame
};

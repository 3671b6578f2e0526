#include "zam_app.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QIcon>
#include <QMdiArea>
#include <QSettings>

#include <algorithm>

#include "about_dlg.h"
#include "child_frame.h"
#include "doc_template.h"
#include "main_frame.h"
#include "platform/message_sink.h"
#include "platform/worker_progress.h"
#include "zam_doc.h"

// The icons live in a static library, whose resources the linker keeps only
// when something asks for them by name.
static void InitViewerResources()
{
    Q_INIT_RESOURCE(zamview);
}

CZAMMultiViewApp::CZAMMultiViewApp() = default;

CZAMMultiViewApp::~CZAMMultiViewApp()
{
    if (m_pMainFrame)
        CloseAllDocuments();
}

bool CZAMMultiViewApp::InitInstance(const CCommandLineInfo& commandLine)
{
    // The settings key the program has always used.
    QCoreApplication::setOrganizationName(QString::fromLatin1(kSettingsOrganisation));
    QCoreApplication::setApplicationName(QString::fromLatin1(kSettingsApplication));
    m_recentFiles.ReadList(*OpenAppSettings());
    InitViewerResources();
    QIcon icon;
    for (int size : {16, 32, 64})
        icon.addFile(QStringLiteral(":/icons/zamview-%1.png").arg(size));
    QApplication::setWindowIcon(icon);

    m_pMainFrame = std::make_unique<CMainFrame>(*this);
    m_pDocTemplate = new CMultiDocTemplate(m_pMainFrame->MdiClient(), m_pMainFrame.get());
    connect(m_pDocTemplate, &CMultiDocTemplate::documentOpened, this,
            &CZAMMultiViewApp::AddToRecentFileList);
    connect(m_pDocTemplate, &CMultiDocTemplate::framesChanged, m_pMainFrame.get(),
            &CMainFrame::OnFramesChanged);
    m_pMainFrame->UpdateRecentFileMenu();

    // The file type is registered with the desktop when the program is
    // installed (a desktop entry and a MIME package), not at each start.

    bool ok = true;
    if (commandLine.m_nShellCommand == CCommandLineInfo::FileOpen) {
        // Each file named is opened; the request fails only when none opens.
        ok = OpenDocumentFiles(commandLine.m_files) > 0;
    } else {
        ok = m_pDocTemplate->OpenDocumentFile(QString()) != nullptr;
    }
    if (!ok)
        return false;

    m_pMainFrame->show();
    m_pMainFrame->setAcceptDrops(true);

    // The new document of a plain start goes at once: the program starts
    // without a document window.
    if (commandLine.m_nShellCommand == CCommandLineInfo::FileNew)
        m_pDocTemplate->CloseAllDocuments();
    return true;
}

CZAMMultiViewDoc* CZAMMultiViewApp::OpenDocumentFile(const QString& path)
{
    return m_pDocTemplate->OpenDocumentFile(path);
}

int CZAMMultiViewApp::OpenDocumentFiles(const QStringList& paths)
{
    // One long thing at a time: files handed over while a file opens or an
    // export is written (another start of the program, a drop) open after it.
    if (CWorkerProgress::Running()) {
        CWorkerProgress::WhenIdle(this, [this, paths] { OpenDocumentFiles(paths); });
        return 0;
    }
    int opened = 0;
    QList<CChildFrame*> newFrames;
    // The messages wait until every file was tried, and then name their files.
    std::vector<FileMessage> failures;
    for (const QString& path : paths) {
        // The main window was closed while a file opened: the rest stay shut.
        if (m_pMainFrame->IsClosePending())
            break;
        const std::vector<CZAMMultiViewDoc*> before = m_pDocTemplate->Documents();
        RecordingMessageSink held;
        CZAMMultiViewDoc* doc = nullptr;
        {
            const ScopedMessageSink quiet(held);
            doc = OpenDocumentFile(path);
        }
        const std::vector<std::string> texts = held.Messages();
        const std::vector<std::string> details = held.Details();
        for (std::size_t i = 0; i < texts.size(); ++i)
            failures.push_back({QFileInfo(path).fileName().toStdString(), texts[i], details[i]});
        if (!doc)
            continue;
        ++opened;
        if (std::find(before.begin(), before.end(), doc) == before.end())
            newFrames.append(m_pDocTemplate->Frames(*doc).front());
    }
    // A single file opens where its view puts it.
    if (newFrames.size() > 1)
        m_pMainFrame->CascadeFrames(newFrames);
    if (!failures.empty())
        CurrentMessageSink().ShowFileMessages(failures);
    return opened;
}

void CZAMMultiViewApp::OnActivateRequest(const QStringList& paths)
{
    if (m_pMainFrame->isMinimized())
        m_pMainFrame->showNormal();
    m_pMainFrame->show();
    m_pMainFrame->raise();
    m_pMainFrame->activateWindow();
    OpenDocumentFiles(paths);
}

void CZAMMultiViewApp::CloseAllDocuments()
{
    m_pDocTemplate->CloseAllDocuments();
}

void CZAMMultiViewApp::AddToRecentFileList(const QString& path)
{
    m_recentFiles.Add(path);
    // Written at once, so that a second instance sees it too.
    SaveStdProfileSettings();
    m_pMainFrame->UpdateRecentFileMenu();
}

void CZAMMultiViewApp::SaveStdProfileSettings()
{
    std::unique_ptr<QSettings> settings = OpenAppSettings();
    // Only what the program knows goes back: keys of others are dropped.
    settings->clear();
    m_recentFiles.WriteList(*settings);
    settings->sync();
}

void CZAMMultiViewApp::OnFileOpen()
{
    const QStringList paths = QFileDialog::getOpenFileNames(
        m_pMainFrame.get(), tr("Open"), QString(),
        tr("ZAM and TAV files (*.zam *.tav);;zam file(*.zam);;All files (*)"));
    OpenDocumentFiles(paths);
}

void CZAMMultiViewApp::OnOpenRecentFile(int index)
{
    if (index < 0 || index >= m_recentFiles.Files().size() || CWorkerProgress::Running())
        return;
    const QString path = m_recentFiles.Files().at(index);
    // An entry that no longer opens leaves the list.
    if (OpenDocumentFiles({path}) == 0) {
        m_recentFiles.Remove(index);
        SaveStdProfileSettings();
        m_pMainFrame->UpdateRecentFileMenu();
    }
}

void CZAMMultiViewApp::OnFileSave()
{
    CZAMMultiViewDoc* doc = m_pMainFrame->GetActiveDocument();
    if (!doc)
        return;
    // Refused by the document, which never opens a file for writing; nothing
    // more is said.
    doc->OnSaveDocument(QFile::encodeName(m_pDocTemplate->PathName(*doc)).toStdString());
}

void CZAMMultiViewApp::OnAppAbout()
{
    CAboutDlg about(m_pMainFrame.get());
    about.exec();
}

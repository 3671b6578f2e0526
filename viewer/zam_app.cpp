#include "zam_app.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QMdiArea>
#include <QSettings>

#include "about_dlg.h"
#include "doc_template.h"
#include "main_frame.h"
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
        bool anyOpened = false;
        for (const QString& file : commandLine.m_files)
            anyOpened = OpenDocumentFile(file) != nullptr || anyOpened;
        ok = anyOpened;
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
    m_recentFiles.WriteList(*settings);
    settings->sync();
}

void CZAMMultiViewApp::OnFileOpen()
{
    const QString path = QFileDialog::getOpenFileName(
        m_pMainFrame.get(), tr("Open"), QString(), tr("zam file(*.zam);;All files (*)"));
    if (!path.isEmpty())
        OpenDocumentFile(path);
}

void CZAMMultiViewApp::OnOpenRecentFile(int index)
{
    if (index < 0 || index >= m_recentFiles.Files().size())
        return;
    const QString path = m_recentFiles.Files().at(index);
    // An entry that no longer opens leaves the list.
    if (!OpenDocumentFile(path)) {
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

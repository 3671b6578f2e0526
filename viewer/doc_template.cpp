/*
 * Keeps the list of open documents with their windows, and reloads documents whose files change.
 * Opening makes the record, document and frame first, then decodes, and takes the whole record
 * down again on failure. Closing goes through CloseRecord, whether it starts from a last window, a
 * document or the destructor. File and folder changes gather in a set of paths that a restarting
 * timer hands to ReloadPending once things are quiet.
 */
#include "doc_template.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QPointer>

#include <algorithm>
#include <utility>

#include "child_frame.h"
#include "doc_reload.h"
#include "platform/message_sink.h"
#include "platform/worker_progress.h"
#include "zam_doc.h"
#include "zam_view.h"

// Held by pointer in m_docs, so a reference to a record survives the list growing, but not
// CloseRecord. The path stays empty for a new document and until an open has succeeded; the frames
// are not owned here.
struct CMultiDocTemplate::DocRecord {
    std::unique_ptr<CZAMMultiViewDoc> document;
    QString pathName;
    std::vector<CChildFrame*> frames;  // in the order they were made
    // The file stopped decoding and the user was told; cleared when it decodes again.
    bool brokenSaid = false;
};

CMultiDocTemplate::CMultiDocTemplate(QMdiArea& mdiArea, QObject* parent)
    : QObject(parent), m_mdiArea(mdiArea)
{
    // Single shot, so that a restart during a burst of changes postpones the one reload instead of
    // adding another.
    m_reloadTimer.setSingleShot(true);
    m_reloadTimer.setInterval(kReloadSettleMs);
    connect(&m_reloadTimer, &QTimer::timeout, this, &CMultiDocTemplate::ReloadPending);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &CMultiDocTemplate::OnFileChanged);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &CMultiDocTemplate::OnDirectoryChanged);
}

CMultiDocTemplate::~CMultiDocTemplate()
{
    // Without signals: whoever listens may be going away too.
    const QSignalBlocker quiet(this);
    CloseAllDocuments();
}

CMultiDocTemplate::DocRecord* CMultiDocTemplate::FindRecord(const CZAMMultiViewDoc& document) const
{
    for (const auto& record : m_docs) {
        if (record->document.get() == &document)
            return record.get();
    }
    return nullptr;
}

CMultiDocTemplate::DocRecord* CMultiDocTemplate::FindRecordByPath(const QString& path) const
{
    for (const auto& record : m_docs) {
        // An empty path matches nothing, so each request for a new document makes its own. The
        // comparison is on exact text, which is why OpenDocumentFile makes paths absolute and
        // clean first.
        if (!record->pathName.isEmpty() && record->pathName == path)
            return record.get();
    }
    return nullptr;
}

CMultiDocTemplate::DocRecord* CMultiDocTemplate::FindRecordByFrame(const CChildFrame& frame) const
{
    for (const auto& record : m_docs) {
        if (std::find(record->frames.begin(), record->frames.end(), &frame) != record->frames.end())
            return record.get();
    }
    return nullptr;
}

std::vector<CZAMMultiViewDoc*> CMultiDocTemplate::Documents() const
{
    std::vector<CZAMMultiViewDoc*> documents;
    for (const auto& record : m_docs)
        documents.push_back(record->document.get());
    return documents;
}

std::vector<CChildFrame*> CMultiDocTemplate::Frames(const CZAMMultiViewDoc& document) const
{
    // The caller gets a copy of the list, so closing frames while walking through it does not
    // disturb the walk.
    const DocRecord* record = FindRecord(document);
    return record ? record->frames : std::vector<CChildFrame*>{};
}

CZAMMultiViewDoc* CMultiDocTemplate::DocumentOf(const CChildFrame& frame) const
{
    const DocRecord* record = FindRecordByFrame(frame);
    return record ? record->document.get() : nullptr;
}

QString CMultiDocTemplate::PathName(const CZAMMultiViewDoc& document) const
{
    const DocRecord* record = FindRecord(document);
    return record ? record->pathName : QString();
}

CZAMMultiViewDoc* CMultiDocTemplate::OpenDocumentFile(const QString& path)
{
    const QString pathName = path.isEmpty() ? QString()
                                            : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // A file that is already open gets its first window activated and is not decoded again.
    if (DocRecord* open = FindRecordByPath(pathName)) {
        if (!open->frames.empty())
            m_mdiArea.setActiveSubWindow(open->frames.front());
        return open->document.get();
    }

    // A failed open gives the activation back to the window that had it.
    const QPointer<QMdiSubWindow> wasActive = m_mdiArea.currentSubWindow();
    m_docs.push_back(std::make_unique<DocRecord>());
    DocRecord& record = *m_docs.back();
    record.document = std::make_unique<CZAMMultiViewDoc>();
    record.document->SetFrontEnd(m_pFrontEnd);
    record.document->SetFrameObserver(m_frameObserver);
    // The runner stays with the document after this function returns, hence the name captured by
    // value. The document that DocReloadFile makes gets no such runner.
    record.document->SetDecodeRunner([this, name = QFileInfo(pathName).fileName()](
                                         const CZAMMultiViewDoc::DecodeJob& job) {
        CWorkerProgress progress(m_mdiArea.window(), QApplication::applicationName(),
                                 [name](int done, int total) {
                                     QString text = tr("Opening %1").arg(name);
                                     if (total > 0)
                                         text += '\n' + tr("%1 of %2 frames decoded").arg(done).arg(total);
                                     return text;
                                 });
        progress.Run(job);
    });
    // The window exists before the decoding starts, but is not shown until InitialUpdateFrame.
    CChildFrame* frame = CreateNewFrame(record);

    const bool opened =
        pathName.isEmpty()
            ? record.document->OnNewDocument()
            : record.document->OnOpenDocument(QFile::encodeName(pathName).toStdString());
    if (!opened) {
        // The record's path is still empty here, so CloseRecord has no watch to remove. The
        // reference is dead after this call.
        CloseRecord(record);
        if (wasActive)
            m_mdiArea.setActiveSubWindow(wasActive);
        return nullptr;
    }
    if (!pathName.isEmpty()) {
        record.pathName = pathName;
        record.document->SetTitle(QFileInfo(pathName).fileName().toStdString());
        WatchFile(pathName);
        emit documentOpened(pathName);
    }
    // CreateNewFrame titled the window before the file name was known, so the title is set again.
    UpdateFrameTitles(record);
    InitialUpdateFrame(*frame);
    return record.document.get();
}

CChildFrame* CMultiDocTemplate::CreateNewWindow(CZAMMultiViewDoc& document)
{
    DocRecord* record = FindRecord(document);
    if (!record)
        return nullptr;
    CChildFrame* frame = CreateNewFrame(*record);
    InitialUpdateFrame(*frame);
    return frame;
}

CChildFrame* CMultiDocTemplate::CreateNewFrame(DocRecord& record)
{
    auto* frame = new CChildFrame;
    frame->SetView(new CZAMMultiView(*record.document, *frame));
    // From here on a close request for the frame comes to OnCloseFrame, which decides between the
    // window and its document.
    frame->SetCloseHandler([this](CChildFrame& closing) { OnCloseFrame(closing); });
    m_mdiArea.addSubWindow(frame);
    record.frames.push_back(frame);
    // A second window changes the first one's title too, from "name" to "name:1".
    UpdateFrameTitles(record);
    return frame;
}

void CMultiDocTemplate::InitialUpdateFrame(CChildFrame& frame)
{
    // Shown first, so that the MDI client area has placed it; from then on
    // its moves are the view's to know.
    frame.show();
    // Moves made before this point go unreported, since the frame had no active view.
    // CreateNewFrame has already set the view used here.
    frame.SetActiveView(frame.GetView());
    frame.GetView()->OnInitialUpdate();
    m_mdiArea.setActiveSubWindow(&frame);
    frame.GetView()->setFocus();
    emit framesChanged();
}

void CMultiDocTemplate::OnCloseFrame(CChildFrame& frame)
{
    DocRecord* record = FindRecordByFrame(frame);
    if (!record) {
        // No document lists this frame, so there is nothing else to close with it.
        frame.DestroyWindow();
        return;
    }
    // The last window of a document closes the document.
    if (record->frames.size() == 1) {
        CloseRecord(*record);
        return;
    }
    // Off the list before it is destroyed, so that the titles count the remaining windows: closing
    // "name:2" of three turns "name:3" into "name:2", and closing one of two leaves plain "name".
    std::erase(record->frames, &frame);
    frame.DestroyWindow();
    UpdateFrameTitles(*record);
    emit framesChanged();
}

void CMultiDocTemplate::CloseDocument(CZAMMultiViewDoc& document)
{
    if (DocRecord* record = FindRecord(document))
        CloseRecord(*record);
}

void CMultiDocTemplate::CloseRecord(DocRecord& record)
{
    // The document releases its frames first, then its windows go.
    record.document->OnCloseDocument();
    for (CChildFrame* frame : record.frames)
        frame->DestroyWindow();
    record.frames.clear();
    // Copied, because the erase below destroys the record and its path with it.
    const QString pathName = record.pathName;
    std::erase_if(m_docs, [&record](const auto& held) { return held.get() == &record; });
    // After the erase, so that UnwatchFile's search for other documents in the folder no longer
    // finds this one.
    if (!pathName.isEmpty())
        UnwatchFile(pathName);
    emit framesChanged();
}

void CMultiDocTemplate::CloseAllDocuments()
{
    // CloseRecord removes its record on every call, so the loop ends; taking the last one avoids
    // holding an iterator across the removal.
    while (!m_docs.empty())
        CloseRecord(*m_docs.back());
}

void CMultiDocTemplate::UpdateFrameTitles(const DocRecord& record)
{
    // "name" for a document's only window, "name:1", "name:2"... for several.
    const QString title = QString::fromStdString(record.document->GetTitle());
    const bool numbered = record.frames.size() > 1;
    for (std::size_t i = 0; i < record.frames.size(); ++i)
        record.frames[i]->setWindowTitle(numbered ? QStringLiteral("%1:%2").arg(title).arg(i + 1)
                                                  : title);
}

void CMultiDocTemplate::WatchFile(const QString& path)
{
    // The folder too: a file saved by writing a new one and renaming it over
    // the old one is a new file, which only the folder's change reveals.
    m_watcher.addPath(path);
    m_watcher.addPath(QFileInfo(path).absolutePath());
}

void CMultiDocTemplate::UnwatchFile(const QString& path)
{
    m_watcher.removePath(path);
    // A change still waiting for the timer is dropped with the document.
    m_pendingReloads.remove(path);
    const QString directory = QFileInfo(path).absolutePath();
    // One folder watch serves every open file in that folder: with a.zam and b.zam open side by
    // side, closing a.zam must leave it in place for b.zam.
    for (const auto& record : m_docs) {
        if (!record->pathName.isEmpty() && QFileInfo(record->pathName).absolutePath() == directory)
            return;
    }
    m_watcher.removePath(directory);
}

void CMultiDocTemplate::OnFileChanged(const QString& path)
{
    // The set merges repeated changes of one file, and each start begins the wait anew, so a file
    // written in several steps is read after the last of them.
    m_pendingReloads.insert(path);
    m_reloadTimer.start();
}

void CMultiDocTemplate::OnDirectoryChanged(const QString& directory)
{
    // Files that were replaced or came back are no longer watched themselves.
    const QStringList watched = m_watcher.files();
    for (const auto& record : m_docs) {
        if (record->pathName.isEmpty() || watched.contains(record->pathName))
            continue;
        if (QFileInfo(record->pathName).absolutePath() == directory) {
            m_pendingReloads.insert(record->pathName);
            m_reloadTimer.start();
        }
    }
}

void CMultiDocTemplate::ReloadPending()
{
    // Not while a file opens or an export is written: their windows wait.
    if (CWorkerProgress::Running()) {
        // The waiting paths stay in the set, so changes that arrive meanwhile join the same round.
        CWorkerProgress::WhenIdle(this, [this] { ReloadPending(); });
        return;
    }
    // Emptied before the loop, so a change noticed during a reload starts a new round rather than
    // altering the set being walked.
    const QSet<QString> pending = std::exchange(m_pendingReloads, {});
    for (const QString& path : pending) {
        // Looked up afresh for each path: a message shown by an earlier reload may have let the
        // user close this document.
        if (DocRecord* record = FindRecordByPath(path))
            ReloadRecord(*record);
    }
}

void CMultiDocTemplate::ReloadRecord(DocRecord& record)
{
    // A file that is gone for now (being replaced) is read when it is back.
    if (!QFileInfo::exists(record.pathName))
        return;
    // Watched again before reading, so that a write during the decoding is reported too.
    if (!m_watcher.files().contains(record.pathName))
        m_watcher.addPath(record.pathName);

    const DocReloadResult result = DocReloadFile(
        *record.document, QFile::encodeName(record.pathName).toStdString(), m_pFrontEnd);
    if (!result.reloaded) {
        // One message for a run of failures: a file saved five times in a broken state speaks
        // once, and again only after a good reload in between.
        if (!record.brokenSaid && !result.message.empty()) {
            record.brokenSaid = true;
            // Last: the record may close while the message is up.
            ShowMessage(result.message, result.detail);
        }
        return;
    }
    record.brokenSaid = false;
    // The old frame images are gone by now, so every window's view is told before listeners
    // outside hear of the reload.
    for (CChildFrame* frame : record.frames) {
        if (CZAMMultiView* view = frame->GetView())
            view->OnDocumentReloaded();
    }
    emit documentReloaded(record.document.get());
}

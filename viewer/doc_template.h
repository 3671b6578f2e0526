// The document type of the viewer: makes a document, a child frame and its
// view for every file opened, keeps them together, and closes them together.
// What the application framework's multiple-document template does, with the
// same order of steps: the frame exists before the document opens, and is
// discarded with the document when the open fails.
//
// It also watches every opened file: when one changes on disk (an author
// exports it again) it is decoded anew and its windows show the new frames; a
// file that became broken keeps the frames it had and says so once.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CChildFrame;
class CDecoderFrontEnd;
class CZAMMultiViewDoc;
class QMdiArea;

class CMultiDocTemplate final : public QObject {
    Q_OBJECT

public:
    explicit CMultiDocTemplate(QMdiArea& mdiArea, QObject* parent = nullptr);
    ~CMultiDocTemplate() override;

    // Opens path in a new document window, or activates the window of the
    // document that has it open already. An empty path makes a new, unloaded
    // document titled "ZAM". Null when the open failed: the document has shown
    // its message, and neither it nor its window is left.
    CZAMMultiViewDoc* OpenDocumentFile(const QString& path);
    // Window > New Window: another frame and view on an open document.
    CChildFrame* CreateNewWindow(CZAMMultiViewDoc& document);
    // File > Close: the document with every window on it.
    void CloseDocument(CZAMMultiViewDoc& document);
    // Every document, without a question: none is ever modified.
    void CloseAllDocuments();

    int DocumentCount() const { return static_cast<int>(m_docs.size()); }
    std::vector<CZAMMultiViewDoc*> Documents() const;
    std::vector<CChildFrame*> Frames(const CZAMMultiViewDoc& document) const;
    CZAMMultiViewDoc* DocumentOf(const CChildFrame& frame) const;
    // The absolute path of an opened document; empty for a new one.
    QString PathName(const CZAMMultiViewDoc& document) const;

    // Every document made from now on decodes through frontEnd (null: the
    // decoding library).
    void SetFrontEnd(CDecoderFrontEnd* frontEnd) { m_pFrontEnd = frontEnd; }
    // Every document opened from now on shows its decoded frames to observer,
    // on the thread that decodes them (tests pace a slow open with it).
    void SetFrameObserver(std::function<void(int, const std::uint8_t*, std::size_t)> observer)
    {
        m_frameObserver = std::move(observer);
    }

    // How long a file must stay unchanged before it is read again, so that
    // a file being written is read once, when the writing is done.
    static constexpr int kReloadSettleMs = 250;

signals:
    void documentOpened(const QString& path);
    // The document's frames were replaced from its changed file.
    void documentReloaded(CZAMMultiViewDoc* document);
    // A window was added, closed or retitled.
    void framesChanged();

private:
    struct DocRecord;

    DocRecord* FindRecord(const CZAMMultiViewDoc& document) const;
    DocRecord* FindRecordByPath(const QString& path) const;
    DocRecord* FindRecordByFrame(const CChildFrame& frame) const;
    CChildFrame* CreateNewFrame(DocRecord& record);
    void InitialUpdateFrame(CChildFrame& frame);
    void OnCloseFrame(CChildFrame& frame);
    void CloseRecord(DocRecord& record);
    void UpdateFrameTitles(const DocRecord& record);
    void WatchFile(const QString& path);
    void UnwatchFile(const QString& path);
    void OnFileChanged(const QString& path);
    void OnDirectoryChanged(const QString& directory);
    void ReloadPending();
    void ReloadRecord(DocRecord& record);

    QMdiArea& m_mdiArea;
    std::vector<std::unique_ptr<DocRecord>> m_docs;
    CDecoderFrontEnd* m_pFrontEnd = nullptr;
    std::function<void(int, const std::uint8_t*, std::size_t)> m_frameObserver;
    QFileSystemWatcher m_watcher;
    QTimer m_reloadTimer;
    QSet<QString> m_pendingReloads;
};

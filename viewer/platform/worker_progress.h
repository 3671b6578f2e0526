// Long work off the user-interface thread: decoding a large file, writing an
// export. The work runs on a worker thread of its own while the windows stay
// alive (they paint, and other animations play on); when it takes longer
// than half a second, a modal dialog tells how far it got and offers Cancel.
//
// Until the dialog is up, mouse clicks and keys wait: they reach the windows
// once the work is done, as they would after a short freeze. Work that must
// not start while other work runs (another open, a reload, quitting) asks to
// be run when the viewer is idle again.
#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>

class QEventLoop;
class QLabel;
class QProgressBar;
class QPushButton;

// The dialog: a line of text, a bar of the steps done and a Cancel button.
// Closing it or pressing Escape asks to cancel too; it stays up until the
// work has stopped.
class CProgressDlg final : public QDialog {
    Q_OBJECT

public:
    explicit CProgressDlg(QWidget* parent = nullptr);

    // total 0: a bar that only shows that something goes on.
    void SetProgress(const QString& text, int done, int total);
    // The user asked to stop: Cancel no longer answers.
    void SetCancelling();

    QLabel& Text() const { return *m_pText; }
    QProgressBar& Bar() const { return *m_pBar; }
    QPushButton& CancelButton() const { return *m_pCancel; }

signals:
    void cancelRequested();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_pText;
    QProgressBar* m_pBar;
    QPushButton* m_pCancel;
};

class CWorkerProgress final : public QObject {
    Q_OBJECT

public:
    // Told from the worker: steps done of the steps in all (0 while unknown);
    // false once the user cancelled.
    using Report = std::function<bool(int done, int total)>;
    using Work = std::function<void(const Report& report)>;
    // The dialog's text for the progress so far.
    using Describe = std::function<QString(int done, int total)>;

    static constexpr int kShowAfterMs = 500;

    CWorkerProgress(QWidget* dialogParent, QString title, Describe describe);
    ~CWorkerProgress() override;

    // Runs work on a worker thread and returns once it has returned: true
    // unless it was cancelled. One Run for each object.
    bool Run(const Work& work);
    // Asks the running work to stop, as Cancel does.
    void Cancel();
    // The dialog while it is up, else null.
    CProgressDlg* Dialog() const { return m_pDialog; }

    // The work running now, if any (there is one at a time).
    static CWorkerProgress* Running();
    // fn runs on context's thread once no work runs: at once (through the
    // event loop) when none runs now.
    static void WhenIdle(QObject* context, std::function<void()> fn);

signals:
    // From the worker thread, queued: progress was told, or the work returned.
    void progressTold(int done, int total);
    void workDone();

private:
    void ShowDialog();

    QPointer<QWidget> m_pDialogParent;
    QString m_title;
    Describe m_describe;
    CProgressDlg* m_pDialog = nullptr;
    QEventLoop* m_pLoop = nullptr;  // the loop that waits for the work now
    std::atomic<bool> m_bCancel{false};
    std::atomic<bool> m_bDone{false};
    int m_nDone = 0;
    int m_nTotal = 0;
    bool m_bRan = false;
};

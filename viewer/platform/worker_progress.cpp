/*
 * Runs a job on its own std::thread while the calling thread sits in event loops: first one that
 * holds back user input, then, if the job outlasts the delay, one behind a modal dialog. The
 * worker reports through queued signals and atomic flags, so the widgets, the counts and m_pLoop
 * are touched only by the calling thread. Run joins the worker before it lets go of anything the
 * worker uses, and then releases the calls WhenIdle kept back. The two globals have no lock and
 * belong to the user-interface thread.
 */
#include "platform/worker_progress.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <thread>
#include <utility>
#include <vector>

namespace {

// The innermost Run in progress; each Run puts back the one it found.
CWorkerProgress* g_running = nullptr;

// The QPointer turns null when the context is destroyed, which drops the call.
struct IdleCall {
    QPointer<QObject> context;
    std::function<void()> fn;
};
std::vector<IdleCall> g_idleCalls;

}  // namespace

CProgressDlg::CProgressDlg(QWidget* parent)
    : QDialog(parent), m_pText(new QLabel(this)), m_pBar(new QProgressBar(this)),
      m_pCancel(new QPushButton(tr("Cancel"), this))
{
    setObjectName(QStringLiteral("ProgressDialog"));
    m_pText->setTextFormat(Qt::PlainText);
    m_pText->setMinimumWidth(m_pText->fontMetrics().averageCharWidth() * 44);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_pCancel, QDialogButtonBox::RejectRole);
    connect(m_pCancel, &QPushButton::clicked, this, &CProgressDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pText);
    layout->addWidget(m_pBar);
    layout->addWidget(buttons);
    // As big as its contents, no bigger: nothing to resize or maximise.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    SetProgress(QString(), 0, 0);
}

void CProgressDlg::SetProgress(const QString& text, int done, int total)
{
    m_pText->setText(text);
    // The range 0 to 0 is Qt's busy bar. With a total of 12, a done of 3 fills a quarter.
    m_pBar->setRange(0, total);
    m_pBar->setValue(total > 0 ? done : 0);
}

void CProgressDlg::SetCancelling()
{
    // The disabled button is also the mark that a cancel was asked for: reject() tests it and
    // emits nothing the second time.
    m_pCancel->setEnabled(false);
    m_pText->setText(tr("Cancelling..."));
}

void CProgressDlg::reject()
{
    // The dialog goes when the work has stopped, not before.
    if (m_pCancel->isEnabled())
        emit cancelRequested();
}

void CProgressDlg::closeEvent(QCloseEvent* event)
{
    event->ignore();
    reject();
}

CWorkerProgress::CWorkerProgress(QWidget* dialogParent, QString title, Describe describe)
    : m_pDialogParent(dialogParent), m_title(std::move(title)), m_describe(std::move(describe))
{
}

CWorkerProgress::~CWorkerProgress()
{
    delete m_pDialog;
}

CWorkerProgress* CWorkerProgress::Running()
{
    return g_running;
}

void CWorkerProgress::WhenIdle(QObject* context, std::function<void()> fn)
{
    if (g_running)
        g_idleCalls.push_back({context, std::move(fn)});
    else
        QTimer::singleShot(0, context, std::move(fn));
}

void CWorkerProgress::Cancel()
{
    // The worker sees this at its next report; work that never reports runs to its end.
    m_bCancel = true;
    if (m_pDialog)
        m_pDialog->SetCancelling();
}

bool CWorkerProgress::Run(const Work& work)
{
    if (m_bRan)
        return false;
    m_bRan = true;
    CWorkerProgress* const outer = std::exchange(g_running, this);

    // Queued, so this runs on the calling thread. The counts are kept even without a dialog, so
    // that ShowDialog can start from them.
    connect(this, &CWorkerProgress::progressTold, this, [this](int done, int total) {
        m_nDone = done;
        m_nTotal = total;
        if (m_pDialog && !m_bCancel)
            m_pDialog->SetProgress(m_describe(done, total), done, total);
    }, Qt::QueuedConnection);
    connect(this, &CWorkerProgress::workDone, this, [this] {
        if (m_pLoop)
            m_pLoop->quit();
    }, Qt::QueuedConnection);

    std::thread worker([this, &work] {
        work([this](int done, int total) {
            emit progressTold(done, total);
            return !m_bCancel.load();
        });
        // Set before the signal: if the work ends just after a loop tested the flag, the queued
        // workDone still ends that loop once it starts.
        m_bDone = true;
        emit workDone();
    });

    {
        QEventLoop waiting;
        QTimer showTimer;
        showTimer.setSingleShot(true);
        connect(&showTimer, &QTimer::timeout, &waiting, &QEventLoop::quit);
        showTimer.start(kShowAfterMs);
        m_pLoop = &waiting;
        if (!m_bDone)
            waiting.exec(QEventLoop::ExcludeUserInputEvents);
        m_pLoop = nullptr;
    }
    if (!m_bDone) {
        ShowDialog();
        QEventLoop shown;
        m_pLoop = &shown;
        if (!m_bDone)
            shown.exec();
        m_pLoop = nullptr;
    }
    // The flag can be true while the worker is still inside its last emit, so only the join proves
    // that it has finished with this object and with work.
    worker.join();
    // What the worker told and nobody waited for.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    delete std::exchange(m_pDialog, nullptr);

    g_running = outer;
    if (!g_running) {
        // The list is emptied before it is walked, and each call starts later from the event loop,
        // outside this Run.
        for (IdleCall& call : std::exchange(g_idleCalls, {}))
            if (call.context)
                QTimer::singleShot(0, call.context.data(), std::move(call.fn));
    }
    return !m_bCancel;
}

void CWorkerProgress::ShowDialog()
{
    m_pDialog = new CProgressDlg(m_pDialogParent);
    m_pDialog->setWindowTitle(m_title);
    m_pDialog->setWindowModality(Qt::ApplicationModal);
    m_pDialog->SetProgress(m_describe(m_nDone, m_nTotal), m_nDone, m_nTotal);
    connect(m_pDialog, &CProgressDlg::cancelRequested, this, &CWorkerProgress::Cancel);
    m_pDialog->show();
}

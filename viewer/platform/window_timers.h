// Timers named by an identifier of the owner's choosing, as a window has them.
// Setting an identifier that runs restarts it with the new period; each period
// hands the identifier to the handler, on the GUI thread, one tick at a time.
// Ticks do not pile up: a handler that runs late gets one tick, not a backlog.
#pragma once

#include <QBasicTimer>
#include <QObject>

#include <functional>
#include <map>
#include <memory>

class CWindowTimers final : public QObject {
public:
    using Handler = std::function<void(int id)>;

    explicit CWindowTimers(Handler handler, QObject* parent = nullptr);

    void SetTimer(int id, int periodMs);
    void KillTimer(int id);
    bool IsTimerRunning(int id) const;
    int TimerPeriod(int id) const;  // 0 when not running

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct Timer {
        QBasicTimer timer;
        int periodMs = 0;
    };
    Handler m_handler;
    std::map<int, std::unique_ptr<Timer>> m_timers;
};

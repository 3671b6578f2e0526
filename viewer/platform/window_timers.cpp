#include "platform/window_timers.h"

#include <QTimerEvent>

CWindowTimers::CWindowTimers(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler))
{
}

void CWindowTimers::SetTimer(int id, int periodMs)
{
    auto& slot = m_timers[id];
    if (!slot)
        slot = std::make_unique<Timer>();
    slot->periodMs = periodMs;
    // A precise timer keeps a 100 ms period near 100 ms instead of letting it
    // drift by the 5 % a coarse timer may.
    slot->timer.start(periodMs, Qt::PreciseTimer, this);
}

void CWindowTimers::KillTimer(int id)
{
    m_timers.erase(id);
}

bool CWindowTimers::IsTimerRunning(int id) const
{
    auto found = m_timers.find(id);
    return found != m_timers.end() && found->second->timer.isActive();
}

int CWindowTimers::TimerPeriod(int id) const
{
    return IsTimerRunning(id) ? m_timers.at(id)->periodMs : 0;
}

void CWindowTimers::timerEvent(QTimerEvent* event)
{
    for (auto& [id, slot] : m_timers) {
        if (slot->timer.timerId() == event->timerId()) {
            // The handler may kill this very timer; keep the id, not the slot.
            const int firing = id;
            m_handler(firing);
            return;
        }
    }
    QObject::timerEvent(event);
}

#include "components/PlatformTimer.h"

#include <QObject>

int PlatformSetTimer(QObject& window, std::chrono::milliseconds interval)
{
    // A precise timer keeps the ticks a whole interval apart; a coarse one may
    // drift by 5 %, which would show as a late indicator.
    return window.startTimer(interval, Qt::PreciseTimer);
}

void PlatformKillTimer(QObject& window, int id)
{
    window.killTimer(id);
}

// A window system that has run out of timers: every request is refused.
#include "components/PlatformTimer.h"

int PlatformSetTimer(QObject&, std::chrono::milliseconds)
{
    return 0;
}

void PlatformKillTimer(QObject&, int)
{
}

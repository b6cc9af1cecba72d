#include "components/WorkerThread.h"

#include <utility>

// Windows has no asynchronous signals to keep off a thread: the end of the
// session comes to the windows' thread as messages.
std::thread StartThreadWithoutSignals(std::function<void()> body)
{
    return std::thread(std::move(body));
}

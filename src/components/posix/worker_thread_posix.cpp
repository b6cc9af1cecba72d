#include "components/WorkerThread.h"

#include <csignal>
#include <initializer_list>
#include <pthread.h>
#include <utility>

std::thread StartThreadWithoutSignals(std::function<void()> body)
{
    // Everything but the signals that a fault of the thread's own raises,
    // which must reach it.
    sigset_t blocked;
    sigfillset(&blocked);
    for (const int fault : { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS })
        sigdelset(&blocked, fault);
    sigset_t makers;
    ::pthread_sigmask(SIG_BLOCK, &blocked, &makers);
    std::thread thread;
    try {
        thread = std::thread(std::move(body));
    } catch (...) {
        ::pthread_sigmask(SIG_SETMASK, &makers, nullptr);
        throw;
    }
    ::pthread_sigmask(SIG_SETMASK, &makers, nullptr);
    return thread;
}

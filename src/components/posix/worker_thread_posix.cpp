#include "components/WorkerThread.h"

#include <csignal>
#include <initializer_list>
#include <pthread.h>

void KeepSignalsOffThisThread()
{
    // Everything but the signals that a fault of this thread's own raises,
    // which must reach it.
    sigset_t blocked;
    sigfillset(&blocked);
    for (const int fault : { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS })
        sigdelset(&blocked, fault);
    ::pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
}

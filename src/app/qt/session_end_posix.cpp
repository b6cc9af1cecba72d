/*
 * Blocks the session-end signals in the calling thread, whose mask later threads inherit, then
 * reads them through a signalfd that the event loop watches.
 */
#include "app/qt/SessionEnd.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

sigset_t SessionEndSignals()
{
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGHUP);
    return held;
}

}

void HoldSessionEndSignals()
{
    const sigset_t held = SessionEndSignals();
    ::pthread_sigmask(SIG_BLOCK, &held, nullptr);
}

void WatchSessionEnd(std::function<void()> onEnd)
{
    // The held signals wait to be read here, as data, rather than interrupting
    // whatever the program is doing.
    const sigset_t held = SessionEndSignals();
    const int fd = ::signalfd(-1, &held, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd < 0)
        return;
    // The application object must exist by now: it owns the notifier, whose destruction closes the
    // descriptor.
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [fd, onEnd = std::move(onEnd)] {
        signalfd_siginfo received {};
        // Empties the descriptor, or the notifier would fire again; SIGTERM and SIGHUP pending
        // together thus give one onEnd() call.
        while (::read(fd, &received, sizeof received) == static_cast<ssize_t>(sizeof received)) { }
        onEnd();
    });
    QObject::connect(notifier, &QObject::destroyed, [fd] { ::close(fd); });
}

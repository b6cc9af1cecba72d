#include "components/Worker.h"

#include "components/Dispatch.h"
#include "components/WorkerThread.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>

// What the two threads share, and all they share; the mutex guards it. A job
// is one of three things at a time: waiting to start (`job` set), running
// (`running`), or over with its reply waiting to be taken (`reply` set).
struct TWorker::Shared {
    std::mutex mutex;
    std::condition_variable wakeUp;
    Job job;
    bool running = false;
    Reply reply;
    bool quit = false;
    // Null once the worker is being freed: the thread then wakes nobody.
    WakePeer* peer = nullptr;
};

TWorker::TWorker(TComponent& owner)
    : TComponent(&owner)
    , m_peer(CreateWakePeer(*this))
    , m_shared(std::make_shared<Shared>())
{
    m_shared->peer = m_peer.get();
    m_thread = StartThreadWithoutSignals([shared = m_shared] { Serve(shared); });
}

TWorker::~TWorker()
{
    bool running = false;
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->quit = true;
        m_shared->peer = nullptr;
        running = m_shared->running;
    }
    m_shared->wakeUp.notify_one();
    // A job still running may be held by the system for good: waiting for it
    // would hang the end of the program.
    if (running)
        m_thread.detach();
    else
        m_thread.join();
}

bool TWorker::Start(Job job)
{
    {
        const std::lock_guard lock(m_shared->mutex);
        if (m_shared->job || m_shared->running || m_shared->reply)
            return false;
        m_shared->job = std::move(job);
    }
    m_shared->wakeUp.notify_one();
    return true;
}

bool TWorker::Running() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->job || m_shared->running;
}

TWorker::Reply TWorker::TakeReply()
{
    const std::lock_guard lock(m_shared->mutex);
    return std::exchange(m_shared->reply, nullptr);
}

void TWorker::Woken()
{
    Dispatch([this] {
        if (const Reply reply = TakeReply())
            reply();
    });
}

void TWorker::Serve(const std::shared_ptr<Shared>& shared)
{
    std::unique_lock lock(shared->mutex);
    for (;;) {
        shared->wakeUp.wait(lock, [&] { return shared->quit || shared->job; });
        if (shared->quit)
            return;
        Job job = std::exchange(shared->job, nullptr);
        shared->running = true;
        lock.unlock();
        Reply reply;
        try {
            reply = job();
        } catch (...) {
            reply = [failure = std::current_exception()] { std::rethrow_exception(failure); };
        }
        // What the job holds goes here, on its own thread, not on the main one.
        job = nullptr;
        lock.lock();
        shared->running = false;
        if (!reply)
            continue;
        shared->reply = std::move(reply);
        // Under the lock, so that the peer cannot be freed in between. Should
        // the wake not get through, the reply waits for the next taker.
        if (shared->peer) {
            try {
                shared->peer->Wake();
            } catch (...) {
            }
        }
    }
}

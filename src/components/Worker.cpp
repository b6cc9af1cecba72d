#include "components/Worker.h"

#include "components/Dispatch.h"

#include <condition_variable>
#include <mutex>
#include <utility>

struct TWorker::Shared {
    std::mutex mutex;
    std::condition_variable wakeUp;
    Job job;
    bool finished = false;
    // What escaped the job, to be reported on the main thread.
    std::exception_ptr failure;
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
    m_thread = std::thread(&TWorker::Serve, m_shared);
}

TWorker::~TWorker()
{
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->quit = true;
        m_shared->peer = nullptr;
    }
    m_shared->wakeUp.notify_one();
    // A job still running may be held by the system for good: waiting for it
    // would hang the end of the program.
    if (m_busy)
        m_thread.detach();
    else
        m_thread.join();
}

bool TWorker::Start(Job job, std::function<void()> done)
{
    if (m_busy)
        return false;
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->job = std::move(job);
    }
    m_busy = true;
    m_done = std::move(done);
    m_shared->wakeUp.notify_one();
    return true;
}

void TWorker::Woken()
{
    std::exception_ptr failure;
    {
        const std::lock_guard lock(m_shared->mutex);
        if (!m_shared->finished)
            return;
        m_shared->finished = false;
        failure = std::exchange(m_shared->failure, nullptr);
    }
    m_busy = false;
    // Taken first: `done` may start the next job.
    Dispatch([done = std::exchange(m_done, nullptr), failure] {
        if (failure)
            std::rethrow_exception(failure);
        if (done)
            done();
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
        lock.unlock();
        std::exception_ptr failure;
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
        job = nullptr;
        lock.lock();
        shared->finished = true;
        shared->failure = failure;
        // Under the lock, so that the peer cannot be freed in between.
        if (shared->peer)
            shared->peer->Wake();
    }
}

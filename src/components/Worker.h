#pragma once

#include "components/Component.h"
#include "components/Peers.h"

#include <functional>
#include <memory>
#include <thread>

// One thread kept for work that may wait on the system for as long as the
// system likes (a file on a share that stopped answering), so that the thread
// of the windows never does.
//
// The main thread hands it one job at a time and goes on. When the job is
// over, its `done` runs on the main thread through the event loop, dispatched
// like any event handler; a failure that escaped the job is reported there in
// its place. Between jobs the thread sleeps.
//
// Freeing the worker never waits for a job: an idle thread is joined at once,
// and one still held by the system is let go, to end when the system gives it
// back or with the process. Its `done` never runs then. So a job must own
// everything it touches (capture by value, shared state by shared_ptr) and
// must not touch the components.
class TWorker final : public TComponent, public WakeEvents {
public:
    using Job = std::function<void()>;

    explicit TWorker(TComponent& owner);
    ~TWorker() override;

    // Starts `job` on the worker's thread, unless the last one is not over
    // yet (its `done` not yet run): then nothing starts and it returns false.
    bool Start(Job job, std::function<void()> done);
    bool Busy() const { return m_busy; }
    WakePeer& Peer() const { return *m_peer; }

    void Woken() override;

private:
    struct Shared;
    static void Serve(const std::shared_ptr<Shared>& shared);

    std::unique_ptr<WakePeer> m_peer;
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
    // Main thread only: from Start until `done` has been taken.
    bool m_busy = false;
    std::function<void()> m_done;
};

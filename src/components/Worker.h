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
// The main thread hands it one job at a time and goes on. A job returns its
// reply, what the main thread is to do with what the job found, or nothing
// when there is nothing to do; only a reply wakes the main thread. The reply
// then runs there through the event loop, dispatched like any event handler,
// unless the main thread has taken it first (TakeReply): so a wake that is
// lost or late costs no more than the wait for the next taker. A failure that
// escapes a job becomes its reply, raised on the main thread. Between jobs
// the thread sleeps, with the process's signals kept off it.
//
// Freeing the worker never waits for a job: an idle thread is joined at once,
// and one still held by the system is let go, to end when the system gives it
// back or with the process; its reply never runs then. So a job must own
// everything it touches (capture by value, shared state by shared_ptr), and
// a reply must hold whatever it calls back weakly, since it may come after
// that has gone.
class TWorker final : public TComponent, public WakeEvents {
public:
    using Reply = std::function<void()>;
    // Runs on the worker's thread.
    using Job = std::function<Reply()>;

    explicit TWorker(TComponent& owner);
    ~TWorker() override;

    // Starts `job` on the worker's thread and returns true; false, starting
    // nothing, while the last job runs or its reply waits to be taken.
    [[nodiscard]] bool Start(Job job);
    // The reply that waits, taken for the caller to run; empty if none does.
    [[nodiscard]] Reply TakeReply();
    // Whether a job waits to start or runs: for whoever waits on the worker
    // from outside, as tests and benches do.
    bool Running() const;
    WakePeer& Peer() const { return *m_peer; }

    void Woken() override;

private:
    struct Shared;
    static void Serve(const std::shared_ptr<Shared>& shared);

    std::unique_ptr<WakePeer> m_peer;
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

#pragma once

#include "flag/FlagFiles.h"
#include "flag/FlagRead.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class TWorker;

// The poll of the flag file with the file's side on a worker thread, so that
// a file that makes its reader wait (a share that stopped answering) never
// freezes the windows.
//
// Each tick first applies what the last read handed back, if that is still
// waiting, and then starts the next read on the worker, telling it which flag
// the buttons show now. The read hands back only what would change them: a
// failure, or a "1" or "0" other than the one they show. It comes back to the
// main thread as soon as it is there, normally long before the next tick, and
// the rest wakes nothing, so an idle indicator costs the thread of the windows
// no more than its timer.
//
// A tick that finds the last read still under way starts no other: one read
// at most waits on the file, however long the file takes. Each request of
// that read to the file system (each system call of the open, the read and
// the close) is timed on its own; when a tick finds the request under way has
// waited StallLimit or more, it raises EInOutError with SemTimeout (121), and
// the read's own result still applies whenever the file answers. A share that
// is slow but answers every request within the limit is never taken for one
// that stopped, however many requests a read makes.
class TFlagPoll {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Just under two intervals of the once-a-second timer: a stall that
    // begins with a tick's read is reported by the second tick after it, be
    // that tick a little early or late, and never by the first.
    static constexpr std::chrono::milliseconds StallLimit { 1750 };

    // `shown` tells which flag the buttons show; `apply` sets them from a read
    // and raises its failure. Both run on the main thread only. The clock is
    // read on the worker's thread too.
    TFlagPoll(TWorker& worker, std::string fileName, std::function<std::optional<unsigned char>()> shown,
              std::function<void(const FlagRead&)> apply,
              std::shared_ptr<FlagFiles> files = SystemFlagFiles(), Clock now = &std::chrono::steady_clock::now);
    ~TFlagPoll();
    TFlagPoll(const TFlagPoll&) = delete;
    TFlagPoll& operator=(const TFlagPoll&) = delete;

    void Tick();

private:
    class RequestWatch;

    TWorker& m_worker;
    const std::string m_fileName;
    std::function<std::optional<unsigned char>()> m_shown;
    // Replies hold it weakly: one that comes after the poll has gone applies
    // nothing.
    std::shared_ptr<std::function<void(const FlagRead&)>> m_apply;
    // The file seam and the clock that times its requests, shared with the
    // read under way, which may outlive the poll.
    std::shared_ptr<RequestWatch> m_requests;
};

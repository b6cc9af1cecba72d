#pragma once

#include "flag/FlagFiles.h"
#include "flag/PollTick.h"

#include <chrono>
#include <functional>
#include <string>

class TWorker;

// The poll of the flag file with the file's side on a worker thread, so that
// a file that makes its reader wait (a share that stopped answering) never
// freezes the windows.
//
// Each tick starts one read on the worker, and what it finds comes back to
// the main thread for `apply` (ApplyFlag on the buttons) as soon as it is
// there, normally long before the next tick. A tick that finds the last read
// still waiting starts no other: one read at most waits on the file, however
// long the file takes. Once that read has waited StallLimit or more, each
// tick raises EInOutError with SemTimeout (121) instead, and the read's own
// result still applies whenever the file answers.
class TFlagPoll {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::seconds StallLimit { 2 };

    TFlagPoll(TWorker& worker, std::string fileName, std::function<void(const FlagRead&)> apply,
              FlagFiles& files = SystemFlagFiles(), Clock now = &std::chrono::steady_clock::now);

    void Tick();

private:
    TWorker& m_worker;
    const std::string m_fileName;
    std::function<void(const FlagRead&)> m_apply;
    FlagFiles& m_files;
    Clock m_now;
    std::chrono::steady_clock::time_point m_readStarted;
};

#include "flag/FlagPoll.h"

#include "components/Worker.h"
#include "flag/InOutError.h"

#include <memory>
#include <utility>

TFlagPoll::TFlagPoll(TWorker& worker, std::string fileName, std::function<void(const FlagRead&)> apply,
                     FlagFiles& files, Clock now)
    : m_worker(worker)
    , m_fileName(std::move(fileName))
    , m_apply(std::move(apply))
    , m_files(files)
    , m_now(std::move(now))
{
}

void TFlagPoll::Tick()
{
    if (m_worker.Busy()) {
        if (m_now() - m_readStarted >= StallLimit)
            throw EInOutError(IOCode::SemTimeout);
        return;
    }
    // The read owns what it uses: the worker may outlive this poll.
    auto found = std::make_shared<FlagRead>();
    m_readStarted = m_now();
    m_worker.Start(
        [found, name = m_fileName, &files = m_files, lastHanded = m_lastHanded] {
            *found = ReadFlag(name, files);
            // The buttons show the last flag handed over already: the same
            // again would change nothing, and another byte never does, so
            // only a new flag or a failure is worth waking the windows for.
            const bool newFlag = (found->flag == '1' || found->flag == '0') && found->flag != *lastHanded;
            if (newFlag)
                *lastHanded = found->flag;
            return newFlag || found->error != 0;
        },
        [this, found] { m_apply(*found); });
}

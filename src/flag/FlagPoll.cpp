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
    m_worker.Start([found, name = m_fileName, &files = m_files] { *found = ReadFlag(name, files); },
                   [this, found] { m_apply(*found); });
}

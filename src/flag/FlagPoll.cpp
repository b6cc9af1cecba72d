#include "flag/FlagPoll.h"

#include "components/Worker.h"
#include "flag/InOutError.h"

#include <exception>
#include <mutex>
#include <utility>

// The file seam of the reads, with the time at which the request under way
// began noted down for the ticks. Each system call on the file is one
// request.
class TFlagPoll::RequestWatch final : public FlagFiles::Requests {
public:
    RequestWatch(std::shared_ptr<FlagFiles> files, Clock now) : m_files(std::move(files)), m_now(std::move(now)) { }

    FlagFiles& Files() const { return *m_files; }

    // How long the request under way has waited so far; zero between requests.
    std::chrono::steady_clock::duration Waited() const
    {
        const auto now = m_now();
        const std::lock_guard lock(m_mutex);
        return m_requestBegan ? now - *m_requestBegan : std::chrono::steady_clock::duration::zero();
    }

    void Began() override
    {
        const auto began = m_now();
        const std::lock_guard lock(m_mutex);
        m_requestBegan = began;
    }

    void Ended() override
    {
        const std::lock_guard lock(m_mutex);
        m_requestBegan.reset();
    }

private:
    const std::shared_ptr<FlagFiles> m_files;
    const Clock m_now;
    mutable std::mutex m_mutex;
    std::optional<std::chrono::steady_clock::time_point> m_requestBegan;
};

TFlagPoll::TFlagPoll(TWorker& worker, std::string fileName, std::function<std::optional<unsigned char>()> shown,
                     std::function<void(const FlagRead&)> apply, std::shared_ptr<FlagFiles> files, Clock now)
    : m_worker(worker)
    , m_fileName(std::move(fileName))
    , m_shown(std::move(shown))
    , m_apply(std::make_shared<std::function<void(const FlagRead&)>>(std::move(apply)))
    , m_requests(std::make_shared<RequestWatch>(std::move(files), std::move(now)))
{
}

TFlagPoll::~TFlagPoll() = default;

void TFlagPoll::Tick()
{
    // A reply that waits goes first: its wake may be late or lost, and the
    // next read must know what it leaves the buttons showing. Should it raise
    // its failure, the next read starts all the same.
    std::exception_ptr failure;
    if (const TWorker::Reply waiting = m_worker.TakeReply()) {
        try {
            waiting();
        } catch (...) {
            failure = std::current_exception();
        }
    }

    // The read owns what it uses: the worker may outlive this poll.
    const bool started = m_worker.Start([name = m_fileName, requests = m_requests, shown = m_shown(),
                                         apply = std::weak_ptr(m_apply)]() -> TWorker::Reply {
        const FlagRead read = ReadFlag(name, requests->Files(), *requests);
        const bool changes = (read.flag == '1' || read.flag == '0') && read.flag != shown;
        if (!changes && read.error == 0)
            return nullptr;
        return [apply, read] {
            if (const auto target = apply.lock())
                (*target)(read);
        };
    });
    if (!started && !failure && m_requests->Waited() >= StallLimit)
        failure = std::make_exception_ptr(EInOutError(IOCode::SemTimeout));
    if (failure)
        std::rethrow_exception(failure);
}

#include "flag/FlagPoll.h"

#include "components/Worker.h"
#include "flag/InOutError.h"

#include <exception>
#include <mutex>
#include <utility>

// The file seam of the reads, with the time at which the step under way
// began noted down for the ticks. Each call is one step.
class TFlagPoll::StepWatch final : public FlagFiles {
public:
    StepWatch(std::shared_ptr<FlagFiles> files, Clock now) : m_files(std::move(files)), m_now(std::move(now)) { }

    // How long the step under way has waited so far; zero between steps.
    std::chrono::steady_clock::duration Waited() const
    {
        const auto now = m_now();
        const std::lock_guard lock(m_mutex);
        return m_stepBegan ? now - *m_stepBegan : std::chrono::steady_clock::duration::zero();
    }

    std::int32_t Open(const std::string& name, Handle& handle) override
    {
        const Step step(*this);
        return m_files->Open(name, handle);
    }
    std::int32_t Read(Handle handle, std::span<std::byte> into, std::size_t& count) override
    {
        const Step step(*this);
        return m_files->Read(handle, into, count);
    }
    std::int32_t Close(Handle handle) override
    {
        const Step step(*this);
        return m_files->Close(handle);
    }

private:
    struct Step {
        explicit Step(StepWatch& watch) : watch(watch)
        {
            const auto began = watch.m_now();
            const std::lock_guard lock(watch.m_mutex);
            watch.m_stepBegan = began;
        }
        ~Step()
        {
            const std::lock_guard lock(watch.m_mutex);
            watch.m_stepBegan.reset();
        }
        StepWatch& watch;
    };

    const std::shared_ptr<FlagFiles> m_files;
    const Clock m_now;
    mutable std::mutex m_mutex;
    std::optional<std::chrono::steady_clock::time_point> m_stepBegan;
};

TFlagPoll::TFlagPoll(TWorker& worker, std::string fileName, std::function<std::optional<unsigned char>()> shown,
                     std::function<void(const FlagRead&)> apply, std::shared_ptr<FlagFiles> files, Clock now)
    : m_worker(worker)
    , m_fileName(std::move(fileName))
    , m_shown(std::move(shown))
    , m_apply(std::make_shared<std::function<void(const FlagRead&)>>(std::move(apply)))
    , m_steps(std::make_shared<StepWatch>(std::move(files), std::move(now)))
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
    const bool started = m_worker.Start([name = m_fileName, steps = m_steps, shown = m_shown(),
                                         apply = std::weak_ptr(m_apply)]() -> TWorker::Reply {
        const FlagRead read = ReadFlag(name, *steps);
        const bool changes = (read.flag == '1' || read.flag == '0') && read.flag != shown;
        if (!changes && read.error == 0)
            return nullptr;
        return [apply, read] {
            if (const auto target = apply.lock())
                (*target)(read);
        };
    });
    if (!started && !failure && m_steps->Waited() >= StallLimit)
        failure = std::make_exception_ptr(EInOutError(IOCode::SemTimeout));
    if (failure)
        std::rethrow_exception(failure);
}

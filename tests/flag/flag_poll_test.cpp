// The poll with the file's side on the worker thread, over a file seam that
// holds the open or the read for as long as a test likes, as a share that
// stopped answering does: the tick never waits, one read at most waits on the
// file, a stall becomes failed ticks, a late answer still applies, and freeing
// the worker never waits for the file.

#include "CoreTest.h"

#include "components/Worker.h"
#include "flag/FlagPoll.h"
#include "flag/InOutError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>

using namespace std::chrono_literals;

namespace {

// A file seam whose open or read waits at a gate until the test opens it. A
// gate left shut lets its callers through after a minute, so that a product
// which waits on it fails the test instead of hanging it.
class GatedFiles final : public FlagFiles {
public:
    enum class Step { None, Open, Read };

    void Hold(Step step)
    {
        const std::lock_guard lock(m_mutex);
        m_held = step;
    }
    void Answer(std::string content)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_content = std::move(content);
            m_held = Step::None;
        }
        m_changed.notify_all();
    }
    // Waits until `count` calls wait at the gate; false after 10 s.
    bool AwaitWaiting(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] { return m_waiting == count; });
    }
    // Waits until every file opened has been closed and the close has left
    // the seam: the worker's thread touches the seam no more after that.
    void AwaitAllClosed()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_inside == 0 && m_closes == m_opens; });
    }
    int Opens() const
    {
        const std::lock_guard lock(m_mutex);
        return m_opens;
    }
    int MostWaiting() const
    {
        const std::lock_guard lock(m_mutex);
        return m_mostWaiting;
    }

    std::int32_t Open(const std::string&, Handle& handle) override
    {
        Inside inside(*this);
        {
            std::unique_lock lock(m_mutex);
            ++m_opens;
            Pass(lock, Step::Open);
        }
        handle = 7;
        return 0;
    }

    std::int32_t Read(Handle, std::span<std::byte> into, std::size_t& count) override
    {
        Inside inside(*this);
        std::unique_lock lock(m_mutex);
        Pass(lock, Step::Read);
        count = std::min(into.size(), m_content.size());
        std::memcpy(into.data(), m_content.data(), count);
        return 0;
    }

    std::int32_t Close(Handle) override
    {
        Inside inside(*this);
        const std::lock_guard lock(m_mutex);
        ++m_closes;
        return 0;
    }

private:
    struct Inside {
        explicit Inside(GatedFiles& files) : files(files)
        {
            const std::lock_guard lock(files.m_mutex);
            ++files.m_inside;
        }
        ~Inside()
        {
            // Notified under the lock: once a waiter sees the seam idle, the
            // leaving thread touches nothing of it any more.
            const std::lock_guard lock(files.m_mutex);
            --files.m_inside;
            files.m_changed.notify_all();
        }
        GatedFiles& files;
    };

    void Pass(std::unique_lock<std::mutex>& lock, Step step)
    {
        if (m_held != step)
            return;
        ++m_waiting;
        m_mostWaiting = std::max(m_mostWaiting, m_waiting);
        m_changed.notify_all();
        m_changed.wait_for(lock, 60s, [&] { return m_held != step; });
        --m_waiting;
        m_changed.notify_all();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Step m_held = Step::None;
    std::string m_content = "1";
    int m_opens = 0;
    int m_closes = 0;
    int m_waiting = 0;
    int m_mostWaiting = 0;
    int m_inside = 0;
};

class StalledShare : public CoreTest, public ::testing::WithParamInterface<GatedFiles::Step> {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        owner.emplace(nullptr);
        worker = &owner->CreateComponent<TWorker>();
        poll.emplace(*worker, "Name.dat", [this](const FlagRead& read) { applied.push_back(read); }, files,
                     [this] { return now; });
    }

    ~StalledShare() override
    {
        // The worker's thread may still be in the seam: let it out first.
        files.Answer("1");
        files.AwaitAllClosed();
    }

    // One tick, as the timer's dispatch runs it, at `at` since the first.
    void TickAt(std::chrono::milliseconds at)
    {
        now = std::chrono::steady_clock::time_point {} + at;
        Dispatch([&] { poll->Tick(); });
    }
    // The event loop takes what came back from the worker.
    void AwaitResult()
    {
        ASSERT_TRUE(FakePeerOf(*worker).AwaitWake()) << "the read never came back";
        FakePeerOf(*worker).Deliver();
    }

    GatedFiles files;
    std::chrono::steady_clock::time_point now;
    std::vector<FlagRead> applied;
    std::optional<TComponent> owner;
    TWorker* worker = nullptr;
    std::optional<TFlagPoll> poll;
};

const std::vector<std::string> Stalled(std::size_t ticks)
{
    return std::vector<std::string>(ticks, "EInOutError: I/O error 121");
}

TEST_P(StalledShare, TicksGoOnWithOneReadWaitingAndFailFromTwoSecondsOn)
{
    files.Hold(GetParam());
    TickAt(0ms);
    ASSERT_TRUE(files.AwaitWaiting(1));
    TickAt(1000ms);
    TickAt(1999ms);
    EXPECT_TRUE(failures.empty()) << "a read that has waited less than 2 s is no failure yet";
    TickAt(2000ms);
    EXPECT_EQ(failures, Stalled(1));
    // An hour of it holds the one read that waits, and fails every tick.
    for (int second = 3; second <= 3600; ++second)
        TickAt(second * 1000ms);
    EXPECT_EQ(failures, Stalled(3600 - 1));
    EXPECT_EQ(files.Opens(), 1);
    EXPECT_EQ(files.MostWaiting(), 1);
    EXPECT_TRUE(applied.empty());
}

TEST_P(StalledShare, ALateAnswerAppliesAndTheNextTickReadsAfresh)
{
    files.Hold(GetParam());
    TickAt(0ms);
    ASSERT_TRUE(files.AwaitWaiting(1));
    TickAt(3000ms);
    ASSERT_EQ(failures, Stalled(1));

    files.Answer("0");
    AwaitResult();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].flag, '0');
    EXPECT_EQ(applied[0].error, 0);

    // The stall is over: no more failures, and each tick opens the file again.
    TickAt(4000ms);
    AwaitResult();
    TickAt(5000ms);
    AwaitResult();
    EXPECT_EQ(failures, Stalled(1));
    EXPECT_EQ(files.Opens(), 3);
    EXPECT_EQ(applied.size(), 3u);
}

TEST_P(StalledShare, FreeingTheWorkerNeverWaitsForTheFile)
{
    files.Hold(GetParam());
    TickAt(0ms);
    ASSERT_TRUE(files.AwaitWaiting(1));

    auto freed = std::async(std::launch::async, [this] {
        poll.reset();
        owner.reset();
    });
    const bool freedAtOnce = freed.wait_for(5s) == std::future_status::ready;
    files.Answer("0");
    freed.wait();
    EXPECT_TRUE(freedAtOnce) << "freeing the worker waited for the file";
    // The read that was let go ends on its own and wakes nobody.
    files.AwaitAllClosed();
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(Fakes().livePeers, 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, StalledShare, ::testing::Values(GatedFiles::Step::Open, GatedFiles::Step::Read),
                         [](const auto& info) { return info.param == GatedFiles::Step::Open ? "open" : "read"; });


}

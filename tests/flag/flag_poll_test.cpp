// The poll with the file's side on the worker thread, over a file seam that
// holds any step of the read for as long as a test likes, as a share that is
// slow or has stopped answering does: the tick never waits, one read at most
// waits on the file, a step that waits too long becomes failed ticks, a late
// answer still applies, and neither a lost wake, a reply that outlives the
// poll nor a read that outlives the program's own seam does any harm.

#include "CoreTest.h"

#include "components/Worker.h"
#include "flag/FlagPoll.h"
#include "flag/InOutError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The steps of a read, each one request to the file system. Probe is the one
// that a read makes before the read proper, as the look for locks on Linux.
enum class Step { None, Open, Probe, Read, Close };

// Where the reads of a GatedFiles wait: a step that the test holds waits here
// until the test lets it go. It lives apart from the seam, so that a test can
// free the seam while a read still waits and let that read go afterwards. A
// step held for a minute goes on all the same, so that a product which waits
// on it fails the test instead of hanging it.
class Gate {
public:
    // Holds `step` from now on, and lets go of the one held before.
    void Hold(Step step)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_held = step;
        }
        m_changed.notify_all();
    }
    // Lets every step through, with the file now holding `content`.
    void Answer(std::string content)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_content = std::move(content);
            m_held = Step::None;
        }
        m_changed.notify_all();
    }
    // Waits until `step` has been reached `count` times in all; false after 10 s.
    bool AwaitReached(Step step, int count = 1)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] { return m_reached[step] >= count; });
    }
    // Waits until every file opened has been closed and the close has left
    // the seam: the worker's thread touches nothing of it after that.
    void AwaitAllClosed()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_inside == 0 && m_reached[Step::Close] == m_reached[Step::Open]; });
    }
    int Reached(Step step)
    {
        const std::lock_guard lock(m_mutex);
        return m_reached[step];
    }
    int MostWaiting() const
    {
        const std::lock_guard lock(m_mutex);
        return m_mostWaiting;
    }

    // One step of a read, one request to the file system from its start to
    // its end: counted, held while the test holds it, and done with the
    // content of the moment.
    template<typename F>
    std::int32_t Pass(Step step, FlagFiles::Requests& requests, F&& action)
    {
        const FlagFiles::Request request(requests);
        std::unique_lock lock(m_mutex);
        ++m_inside;
        ++m_reached[step];
        m_changed.notify_all();
        if (m_held == step) {
            ++m_waiting;
            m_mostWaiting = std::max(m_mostWaiting, m_waiting);
            m_changed.wait_for(lock, 60s, [&] { return m_held != step; });
            --m_waiting;
        }
        const std::int32_t result = action(m_content);
        // Notified under the lock: once a waiter sees the seam idle, the
        // leaving thread touches nothing of it any more.
        --m_inside;
        m_changed.notify_all();
        return result;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Step m_held = Step::None;
    std::string m_content = "1";
    std::map<Step, int> m_reached;
    int m_inside = 0;
    int m_waiting = 0;
    int m_mostWaiting = 0;
};

class GatedFiles final : public FlagFiles {
public:
    explicit GatedFiles(std::shared_ptr<Gate> gate) : m_gate(std::move(gate)) { }

    std::int32_t Open(const std::string&, Handle& handle, Requests& requests) override
    {
        handle = 7;
        return m_gate->Pass(Step::Open, requests, [](const std::string&) { return 0; });
    }
    std::int32_t Read(Handle, std::span<std::byte> into, std::size_t& count, Requests& requests) override
    {
        if (const std::int32_t code = m_gate->Pass(Step::Probe, requests, [](const std::string&) { return 0; });
            code != 0)
            return code;
        return m_gate->Pass(Step::Read, requests, [&](const std::string& content) {
            count = std::min(into.size(), content.size());
            std::memcpy(into.data(), content.data(), count);
            return 0;
        });
    }
    std::int32_t Close(Handle, Requests& requests) override
    {
        return m_gate->Pass(Step::Close, requests, [](const std::string&) { return 0; });
    }

private:
    std::shared_ptr<Gate> m_gate;
};

// The clock starts far from zero: a step whose start was never noted must not
// pass for one that began at the clock's zero.
const auto ClockZero = std::chrono::steady_clock::time_point {} + 1000h;

class PollOnAShare : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        owner.emplace(nullptr);
        worker = &owner->CreateComponent<TWorker>();
        poll = std::make_unique<TFlagPoll>(
            *worker, "Name.dat", [this] { return shown; },
            [this](const FlagRead& read) {
                applied.push_back(read);
                if (read.flag == '1' || read.flag == '0')
                    shown = read.flag;
                if (read.error != 0)
                    throw EInOutError(read.error);
            },
            files, [this] { return ClockZero + std::chrono::milliseconds(nowMs.load()); });
    }

    ~PollOnAShare() override
    {
        // The worker's thread may still be in the seam: let it out first.
        gate->Answer("1");
        gate->AwaitAllClosed();
    }

    // One tick, as the timer's dispatch runs it, at `at` since the first.
    void TickAt(std::chrono::milliseconds at)
    {
        nowMs = at.count();
        Dispatch([&] { poll->Tick(); });
    }
    // Waits until the read under way is over, then lets the event loop take
    // what its reply woke, if anything.
    void AwaitRead()
    {
        AwaitWorker();
        FakePeerOf(*worker).Deliver();
    }
    void AwaitWorker() { AwaitIdle(*worker); }
    int Opened() const { return gate->Reached(Step::Open); }
    std::string Applied() const
    {
        std::string flags;
        for (const FlagRead& read : applied)
            flags += read.flag ? static_cast<char>(*read.flag) : '-';
        return flags;
    }

    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::shared_ptr<GatedFiles> files = std::make_shared<GatedFiles>(gate);
    std::atomic<std::int64_t> nowMs { 0 };
    std::optional<unsigned char> shown;
    std::vector<FlagRead> applied;
    std::optional<TComponent> owner;
    TWorker* worker = nullptr;
    std::unique_ptr<TFlagPoll> poll;
};

const std::vector<std::string> Stalled(std::size_t ticks)
{
    return std::vector<std::string>(ticks, "EInOutError: I/O error 121");
}

class StalledShare : public PollOnAShare, public ::testing::WithParamInterface<Step> { };

TEST_P(StalledShare, TicksGoOnWithOneReadWaitingAndFailOnceAStepHasWaitedTheLimit)
{
    gate->Hold(GetParam());
    TickAt(0ms);
    ASSERT_TRUE(gate->AwaitReached(GetParam()));
    TickAt(1000ms);
    TickAt(1749ms);
    EXPECT_TRUE(failures.empty()) << "a step that has waited less than the limit is no failure yet";
    TickAt(1750ms);
    EXPECT_EQ(failures, Stalled(1));
    // An hour of it holds the one read that waits, and fails every tick.
    for (int second = 2; second <= 3600; ++second)
        TickAt(second * 1000ms);
    EXPECT_EQ(failures, Stalled(3600));
    EXPECT_EQ(Opened(), 1);
    EXPECT_EQ(gate->MostWaiting(), 1);
    EXPECT_TRUE(applied.empty());
}

TEST_P(StalledShare, ALateAnswerAppliesAndTheNextTickReadsAfresh)
{
    // A read held at its close has read the file already.
    gate->Answer("0");
    gate->Hold(GetParam());
    TickAt(0ms);
    ASSERT_TRUE(gate->AwaitReached(GetParam()));
    TickAt(3000ms);
    ASSERT_EQ(failures, Stalled(1));

    gate->Answer("0");
    AwaitRead();
    ASSERT_EQ(Applied(), "0");
    EXPECT_EQ(applied[0].error, 0);

    // The stall is over: no more failures, and each tick opens the file again.
    TickAt(4000ms);
    AwaitRead();
    gate->Answer("1");
    TickAt(5000ms);
    AwaitRead();
    EXPECT_EQ(failures, Stalled(1));
    EXPECT_EQ(Opened(), 3);
    EXPECT_EQ(Applied(), "01");
}

TEST_P(StalledShare, FreeingTheWorkerNeverWaitsForTheFile)
{
    gate->Hold(GetParam());
    TickAt(0ms);
    ASSERT_TRUE(gate->AwaitReached(GetParam()));

    auto freed = std::async(std::launch::async, [this] {
        poll.reset();
        owner.reset();
    });
    const bool freedAtOnce = freed.wait_for(5s) == std::future_status::ready;
    gate->Answer("0");
    freed.wait();
    EXPECT_TRUE(freedAtOnce) << "freeing the worker waited for the file";
    // The read that was let go ends on its own and wakes nobody.
    gate->AwaitAllClosed();
    EXPECT_EQ(FakeWakes().load(), 0);
    EXPECT_EQ(Fakes().livePeers, 0);
}

// The read may end after the program has freed everything of its own, its
// file seam included: it holds the seam itself, so it still finds it.
TEST_P(StalledShare, AReadLetGoOutlivesTheSeamThatTheProgramHeld)
{
    gate->Hold(GetParam());
    TickAt(0ms);
    ASSERT_TRUE(gate->AwaitReached(GetParam()));
    poll.reset();
    owner.reset();
    files.reset();

    gate->Answer("0");
    gate->AwaitAllClosed();
    EXPECT_EQ(gate->Reached(Step::Close), 1);
    EXPECT_EQ(FakeWakes().load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, StalledShare, ::testing::Values(Step::Open, Step::Read, Step::Close),
                         [](const auto& info) {
                             return info.param == Step::Open ? "open" : info.param == Step::Read ? "read" : "close";
                         });

// A share that is slow but answers each request within the limit is no
// stalled share, however long the read takes as a whole, and however many
// requests one step of it makes: each request has its own time.
TEST_F(PollOnAShare, EachRequestHasTheLimitToItself)
{
    gate->Hold(Step::Open);
    TickAt(0ms);
    ASSERT_TRUE(gate->AwaitReached(Step::Open));
    TickAt(1000ms);
    // The read's two requests, 1.7 s each.
    nowMs = 1700;
    gate->Hold(Step::Probe);
    ASSERT_TRUE(gate->AwaitReached(Step::Probe));
    TickAt(2000ms);
    TickAt(3000ms);
    nowMs = 3400;
    gate->Hold(Step::Read);
    ASSERT_TRUE(gate->AwaitReached(Step::Read));
    TickAt(4000ms);
    TickAt(5000ms);
    nowMs = 5100;
    gate->Hold(Step::Close);
    ASSERT_TRUE(gate->AwaitReached(Step::Close));
    TickAt(6000ms);
    EXPECT_TRUE(failures.empty()) << "requests of 1.7 s each were taken for a stall";
    // The close has waited the limit by now.
    TickAt(6850ms);
    EXPECT_EQ(failures, Stalled(1));
    EXPECT_EQ(Opened(), 1);
}

// What a read finds reaches the windows only when it would change something:
// a "1" or "0" other than the one the buttons show. The rest costs the thread
// of the windows no wake-up.
TEST_F(PollOnAShare, OnlyWhatChangesTheButtonsWakesTheWindows)
{
    int second = 0;
    for (const char* content : { "1", "1", "1\r\n", "x", "", "1", "0", "0", "\x1A", "1" }) {
        gate->Answer(content);
        TickAt(++second * 1000ms);
        AwaitRead();
    }
    EXPECT_EQ(Opened(), 10);
    EXPECT_EQ(Applied(), "101");
    EXPECT_EQ(FakeWakes().load(), 3);
    EXPECT_TRUE(failures.empty());
}

// The buttons are compared as they are at the tick, not as the poll last left
// them: should anything else set them, the next read of the flag puts them
// right again.
TEST_F(PollOnAShare, ButtonsChangedBehindThePollsBackArePutRight)
{
    gate->Answer("1");
    TickAt(1000ms);
    AwaitRead();
    ASSERT_EQ(Applied(), "1");

    shown = '0';
    TickAt(2000ms);
    AwaitRead();
    EXPECT_EQ(Applied(), "11");
    EXPECT_EQ(shown, '1');
}

// A wake that never arrives costs one tick: the next tick takes the reply
// that waits, and polling goes on.
TEST_F(PollOnAShare, ALostWakeCostsOneTick)
{
    FakePeerOf(*worker).DropWakes();
    gate->Answer("0");
    TickAt(1000ms);
    AwaitRead();
    EXPECT_TRUE(applied.empty());

    TickAt(2000ms);
    EXPECT_EQ(Applied(), "0");
    for (int second = 3; second <= 10; ++second) {
        AwaitWorker();
        TickAt(second * 1000ms);
    }
    AwaitWorker();
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(Opened(), 10);
}

// A reply that waits in the event loop while the poll goes (the form being
// freed) must not reach the poll: it applies nothing and raises nothing.
TEST_F(PollOnAShare, AReplyQueuedWhileThePollGoesDoesNothing)
{
    gate->Answer("0");
    TickAt(1000ms);
    AwaitWorker();
    ASSERT_TRUE(FakePeerOf(*worker).AwaitWake(0ms));

    poll.reset();
    FakePeerOf(*worker).Deliver();
    EXPECT_TRUE(applied.empty());
    EXPECT_TRUE(failures.empty());
}

// A seam whose open, once begun, says so and goes on only when the test says
// so, through relaxed atomics: they order nothing between the two threads, as
// a share that answers orders nothing with the ticks.
class UnorderedFiles final : public FlagFiles {
public:
    std::int32_t Open(const std::string&, Handle& handle, Requests& requests) override
    {
        const Request request(requests);
        inside.store(true, std::memory_order_relaxed);
        while (!go.load(std::memory_order_relaxed))
            std::this_thread::yield();
        handle = 7;
        return 0;
    }
    std::int32_t Read(Handle, std::span<std::byte>, std::size_t& count, Requests& requests) override
    {
        const Request request(requests);
        count = 0;
        return 0;
    }
    std::int32_t Close(Handle, Requests& requests) override
    {
        const Request request(requests);
        return 0;
    }

    std::atomic<bool> inside { false };
    std::atomic<bool> go { false };
};

// Ticks look at the request under way while the worker begins and ends it,
// with nothing but the poll's own lock between them. Run under
// ThreadSanitizer, a look without that lock is a race.
TEST(PollOnItsOwn, TicksLookAtTheRequestUnderWayWhileTheWorkerMovesOn)
{
    const auto files = std::make_shared<UnorderedFiles>();
    TComponent owner(nullptr);
    TWorker& worker = owner.CreateComponent<TWorker>();
    {
        TFlagPoll poll(
            worker, "Name.dat", [] { return std::optional<unsigned char>(); }, [](const FlagRead&) { }, files);
        poll.Tick();
        while (!files->inside.load(std::memory_order_relaxed))
            std::this_thread::yield();
        for (int tick = 0; tick < 3; ++tick)
            EXPECT_NO_THROW(poll.Tick()) << "a request that has waited moments taken for a stall";
        files->go.store(true, std::memory_order_relaxed);
        ASSERT_TRUE(AwaitIdle(worker));
    }
}

}

// The timer's bookkeeping: when it is armed and cancelled, what a refusal
// becomes, and that a failing handler neither stops it nor escapes.
#include "CoreTest.h"

#include "Unit1.h"
#include "app/Application.h"
#include "components/Timer.h"

using namespace std::chrono_literals;

namespace {

using Timers = CoreTest;

TEST_F(Timers, ArmedOnlyWithAnIntervalWhileEnabledWithAHandler)
{
    TComponent owner(nullptr);
    auto& timer = owner.CreateComponent<TTimer>();
    const FakeTimerPeer& peer = FakePeerOf(timer);
    // A new timer is already enabled with an interval of 1000 ms, so the missing handler is all
    // that keeps it from being armed.
    EXPECT_TRUE(peer.Calls().empty()) << "no handler yet";

    timer.SetOnTimer([](TComponent*) { });
    EXPECT_TRUE(peer.Running());
    EXPECT_EQ(peer.Interval(), 1000ms);
    timer.SetInterval(10ms);
    EXPECT_EQ(peer.Interval(), 10ms);
    timer.SetEnabled(false);
    EXPECT_FALSE(peer.Running());
    timer.SetEnabled(true);
    // An interval of zero disarms the timer although it is still enabled and has its handler. The
    // second zero below must add no call to the journal.
    timer.SetInterval(0ms);
    EXPECT_FALSE(peer.Running());
    timer.SetInterval(0ms);
    // Every change cancels what ran first; setting a value it has changes nothing.
    EXPECT_EQ(peer.Calls(), (std::vector<std::string> { "stop", "start 1000", "stop", "start 10", "stop", "stop",
                                                         "start 10", "stop" }));
}

TEST_F(Timers, FreeingTheTimerStopsIt)
{
    {
        // The inner scope frees the owner, and the timer with it, before the counters are checked.
        TComponent owner(nullptr);
        auto& timer = owner.CreateComponent<TTimer>();
        timer.SetOnTimer([](TComponent*) { });
        ASSERT_TRUE(FakePeerOf(timer).Running());
    }
    EXPECT_EQ(Fakes().livePeers, 0);
    EXPECT_EQ(Fakes().timersFreedRunning, 0);
}

TEST_F(Timers, CallsItsHandlerAndRunsOnAfterAFailure)
{
    TComponent owner(nullptr);
    auto& timer = owner.CreateComponent<TTimer>();
    int calls = 0;
    timer.SetOnTimer([&](TComponent* sender) {
        EXPECT_EQ(sender, &timer);
        // Calls 2, 4 and 6 throw, which makes three failures out of six calls. The count goes up
        // before the throw, so failed calls are counted too.
        if (++calls % 2 == 0)
            throw Exception("tick failed");
    });
    for (int i = 0; i < 6; ++i)
        FakePeerOf(timer).Expire();
    EXPECT_EQ(calls, 6);
    EXPECT_EQ(failures, (std::vector<std::string>(3, "Exception: tick failed")));
    EXPECT_TRUE(FakePeerOf(timer).Running());
}

TEST_F(Timers, ARefusedTimerRaisesOutOfResources)
{
    // The refusal shows only once a handler is set: creating the timer arms nothing and so
    // succeeds.
    Fakes().refuseTimers = true;
    TComponent owner(nullptr);
    auto& timer = owner.CreateComponent<TTimer>();
    // Caught by hand, since both the class name and the message are checked.
    try {
        timer.SetOnTimer([](TComponent*) { });
        ADD_FAILURE() << "the timer was armed";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.ClassName(), "EOutOfResources");
        EXPECT_EQ(e.Message(), "Not enough timers available");
    }
}

TEST_F(Timers, ARefusedTimerFailsTheMainFormAsAReadError)
{
    // Here the handler is set while the form is being read, so the refusal comes out as a read
    // error that names the property and keeps the original message at its end.
    Fakes().refuseTimers = true;
    TApplication application;
    try {
        application.CreateForm(Form1);
        ADD_FAILURE() << "the main form was built without a timer";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.ClassName(), "EReadError");
        EXPECT_EQ(e.Message(), "Error reading Timer1.OnTimer: Not enough timers available");
    }
    // A failed creation must leave nothing behind: the form variable is null, and the application
    // has neither a main form nor a component.
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(application.MainForm(), nullptr);
    EXPECT_EQ(application.ComponentCount(), 0u);
    EXPECT_EQ(Fakes().livePeers, 0) << "the window and its controls are gone again";
}

}

// The indicator window's tick: the buttons follow the flag file, failures go
// to the report, and the focus follows the Enabled rule.
#include "CoreTest.h"

#include "TestPlatform.h"
#include "Unit1.h"
#include "components/Button.h"
#include "components/Timer.h"
#include "components/Worker.h"

#include <filesystem>

namespace {

// Each test starts with the form shown and active. A tick has two halves: expiring the timer
// starts a read on the worker's thread, and delivering the reply applies what it found on the
// test's own thread, so the buttons can be checked only after both.
class Form1Ticks : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        form = &owner.CreateComponent<TForm1>();
        form->Show();
        FakePeerOf(*form).Activate();
    }

    // One tick, and what its read found back through the event loop.
    void Tick()
    {
        FakePeerOf(*form->Timer1).Expire();
        // ASSERT_TRUE returns from Tick alone: after a timeout nothing is delivered, but the test
        // that called Tick runs on.
        ASSERT_TRUE(AwaitIdle(Worker())) << "the read never ended";
        FakePeerOf(Worker()).Deliver();
    }
    TWorker& Worker() const
    {
        // The worker is found by its type, so the first TWorker among the form's components is the
        // one the ticks wait on.
        for (std::size_t i = 0; i < form->ComponentCount(); ++i)
            if (auto* worker = dynamic_cast<TWorker*>(&form->Component(i)))
                return *worker;
        throw std::logic_error("the form has no worker");
    }
    std::string State() const
    {
        return std::string(form->Button1->Enabled() ? "on" : "off") + "," + (form->Button2->Enabled() ? "on" : "off");
    }

    // Declared before the owner and so destroyed after it: the form is gone before the directory
    // that its reads use.
    ScopedWorkingDirectory directory;
    TComponent owner { nullptr };
    TForm1* form = nullptr;
};

TEST_F(Form1Ticks, ButtonsFollowTheFile)
{
    ASSERT_EQ(form->ActiveControl(), form->Button1);
    ASSERT_TRUE(WriteFile("Name.dat", "0"));
    Tick();
    EXPECT_EQ(State(), "off,on");
    EXPECT_TRUE(FakePeerOf(*form->Button2).IsEnabled());
    EXPECT_FALSE(FakePeerOf(*form->Button1).IsEnabled());
    // Button1 had the focus: it is on the window now, and neither is the default.
    EXPECT_EQ(form->ActiveControl(), nullptr);
    EXPECT_TRUE(FakePeerOf(*form).HasFocus());
    EXPECT_FALSE(FakePeerOf(*form->Button1).IsDefault() || FakePeerOf(*form->Button2).IsDefault());

    ASSERT_TRUE(WriteFile("Name.dat", "1\r\n"));
    Tick();
    EXPECT_EQ(State(), "on,off");

    ASSERT_TRUE(WriteFile("Name.dat", "x"));
    // Cleared after the earlier ticks, so that whatever stands in the journal afterwards comes
    // from the "x" tick.
    Fakes().journal.clear();
    Tick();
    EXPECT_EQ(State(), "on,off");
    EXPECT_TRUE(Fakes().journal.empty()) << "a tick that changes nothing shows nothing";

    // Two ticks without the file must give two reports: a repeated failure is not held back, and
    // the buttons keep their last state.
    std::filesystem::remove("Name.dat");
    Tick();
    Tick();
    EXPECT_EQ(failures, (std::vector<std::string>(2, "EInOutError: File not found")));
    EXPECT_EQ(State(), "on,off");

    ASSERT_TRUE(WriteFile("Name.dat", "0"));
    Tick();
    EXPECT_EQ(State(), "off,on");
    EXPECT_TRUE(form->Timer1->Enabled());
}

TEST_F(Form1Ticks, TheSameFlagTwiceChangesNothing)
{
    ASSERT_TRUE(WriteFile("Name.dat", "1"));
    Tick();
    Fakes().journal.clear();
    Tick();
    EXPECT_TRUE(Fakes().journal.empty());
    EXPECT_EQ(form->ActiveControl(), form->Button1);
}

}

// The application object: its title, how it shows the main form, and the
// policy of its failure reports.
#include "CoreTest.h"

#include "Unit1.h"
#include "app/Application.h"
#include "components/Button.h"
#include "components/Form.h"
#include "components/Timer.h"

#include <algorithm>
#include <regex>

namespace {

class Applications : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        // Made after the fixture's failure recorder, so that its own handler
        // takes the failures.
        m_application = std::make_unique<TApplication>();
        application = m_application.get();
        shell = &FakeShellOf(*application);
    }

    std::unique_ptr<TApplication> m_application;
    TApplication* application = nullptr;
    FakeShell* shell = nullptr;

    // A failure reaching the application from an event handler.
    void Fail(const std::string& message)
    {
        Dispatch([&] { throw Exception(message); });
    }
};

TEST_F(Applications, TitleComesFromTheProgramFile)
{
    // This test's program file is CORE_TEST.units (tests/CMakeLists.txt):
    // cut at the first dot, all but the first character in lower case.
    EXPECT_EQ(application->Title(), "Core_test");
    EXPECT_EQ(shell->title, "Core_test") << "the application window bears it";
}

TEST_F(Applications, AFailureIsReportedOnceTheHandlerHasReturned)
{
    Fail("File not found");
    EXPECT_TRUE(shell->reports.empty());
    shell->RunPending();
    ASSERT_EQ(shell->reports.size(), 1u);
    EXPECT_EQ(shell->reports[0].caption, application->Title());
    EXPECT_EQ(shell->reports[0].text, "File not found.");
}

TEST_F(Applications, AtMostThreeReportsStandAtOnce)
{
    // While a report stands, the ticks go on, and each fails again.
    int ticksWhileStanding = 0;
    shell->answerReport = [&] {
        ++ticksWhileStanding;
        Fail("I/O error 32");
        shell->RunPending();
    };
    Fail("File not found");
    shell->RunPending();

    EXPECT_EQ(shell->mostStanding, TApplication::MaxStandingReports);
    EXPECT_EQ(shell->reports.size(), 3u);
    EXPECT_EQ(ticksWhileStanding, 3) << "the failure beyond the bound is dropped, not queued";
    EXPECT_EQ(shell->reports[0].text, "File not found.");
    EXPECT_EQ(shell->reports[2].text, "I/O error 32.");

    // Once they are dismissed, the next failure is reported again.
    shell->answerReport = nullptr;
    Fail("File not found");
    shell->RunPending();
    EXPECT_EQ(shell->reports.size(), 4u);
}

TEST_F(Applications, FailuresWaitingToBeShownCountAgainstTheBound)
{
    for (int i = 0; i < 5; ++i)
        Fail("File not found");
    EXPECT_EQ(shell->pending.size(), 3u);
    shell->RunPending();
    EXPECT_EQ(shell->reports.size(), 3u);
}

TEST_F(Applications, AReportThatCannotBeShownGivesItsPlaceBack)
{
    shell->answerReport = [] { throw std::runtime_error("no box"); };
    for (int i = 0; i < 4; ++i) {
        Fail("File not found");
        shell->RunPending();
    }
    // Beyond the bound only if each box gave its place back.
    EXPECT_EQ(shell->reports.size(), 4u);
}

TEST_F(Applications, NothingIsReportedOnceTerminated)
{
    Fail("File not found");
    application->Terminate();
    Fail("File not found");
    shell->RunPending();
    EXPECT_TRUE(shell->reports.empty());
    EXPECT_EQ(shell->quitRequests, 1);
    EXPECT_TRUE(application->Terminated());
}

TEST_F(Applications, AReportGivesTheKeyboardBackUnlessTheProgramEndedMeanwhile)
{
    for (const bool endsMeanwhile : { false, true }) {
        SCOPED_TRACE(endsMeanwhile ? "the program ends while the report stands" : "the report is dismissed");
        Form1 = nullptr;
        m_application.reset();
        m_application = std::make_unique<TApplication>();
        application = m_application.get();
        shell = &FakeShellOf(*application);
        application->CreateForm(Form1);
        application->Run(StartShowState::Default);
        FakePeerOf(*Form1).Activate();
        FakePeerOf(*Form1->Button2).Click();
        shell->answerReport = [&] {
            // The report is the active window while it stands.
            FakePeerOf(*Form1).Deactivate();
            if (endsMeanwhile)
                application->Terminate();
        };
        Fail("File not found");
        shell->RunPending();
        ASSERT_EQ(shell->reports.size(), 1u);
        EXPECT_EQ(shell->mouseCaptureCancels, 1) << "a mouse operation in progress was ended first";
        EXPECT_EQ(FakePeerOf(*Form1).IsActive(), !endsMeanwhile);
        EXPECT_EQ(FakePeerOf(*Form1->Button2).HasFocus(), !endsMeanwhile) << "the focus where it was";
    }
}

// While a report stands, the main form takes no input, however it comes: a
// screen reader's press and focus move are no input events, and the window
// system's modality lets them through. Once the report is dismissed, it does.
TEST_F(Applications, NoFormTakesInputWhileAReportStands)
{
    application->CreateForm(Form1);
    application->Run(StartShowState::Default);
    FakePeerOf(*Form1).Activate();
    ASSERT_EQ(Form1->ActiveControl(), Form1->Button1);
    int clicks = 0;
    Form1->Button2->SetOnClick([&clicks](TComponent*) { ++clicks; });
    bool stood = false;
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        { "a screen reader's press", [] { FakePeerOf(*Form1->Button2).Press(); } },
        { "a screen reader's focus move", [] { FakePeerOf(*Form1->Button2).Focus(); } },
        { "Tab", [] { EXPECT_TRUE(Form1->DialogKeyReceived(TDialogKey::Tab, {})) << "used up, doing nothing"; } },
    };
    shell->answerReport = [&] {
        stood = true;
        for (const auto& [how, act] : ways) {
            act();
            EXPECT_EQ(clicks, 0) << how;
            EXPECT_EQ(Form1->ActiveControl(), Form1->Button1) << how << ": the form's focus moved";
            EXPECT_FALSE(FakePeerOf(*Form1->Button2).HasFocus()) << how << ": a control took the focus";
        }
    };
    Fail("File not found");
    shell->RunPending();
    ASSERT_TRUE(stood);

    // Activated again, the form gives the focus back where it was.
    FakePeerOf(*Form1).Deactivate();
    FakePeerOf(*Form1).Activate();
    EXPECT_TRUE(FakePeerOf(*Form1->Button1).HasFocus());
    FakePeerOf(*Form1->Button2).Press();
    EXPECT_EQ(clicks, 1);
    FakePeerOf(*Form1->Button2).Focus();
    EXPECT_EQ(Form1->ActiveControl(), Form1->Button2);
}

// Where reports are not modal, any of them can be answered first. Each one
// answered gives its place back at once, and the program takes input, and the
// keyboard goes back to the window active before the first, only once the
// last is gone.
TEST_F(Applications, ReportsAnsweredInAnyOrderGiveTheirPlacesBack)
{
    application->CreateForm(Form1);
    application->Run(StartShowState::Default);
    FakePeerOf(*Form1).Activate();
    int clicks = 0;
    Form1->Button2->SetOnClick([&clicks](TComponent*) { ++clicks; });
    shell->leaveReportsStanding = true;
    const auto failAndShow = [&] {
        Fail("File not found");
        shell->RunPending();
        // The newest report is the active window.
        FakePeerOf(*Form1).Deactivate();
    };
    for (int i = 0; i < 4; ++i)
        failAndShow();
    ASSERT_EQ(shell->standingReports.size(), 3u) << "the fourth failure beyond the bound";

    // The oldest, one between, the newest, the oldest again; a new failure
    // shown in the place that each of the first two gives back.
    const struct {
        std::size_t answered;
        bool failsAgain;
    } steps[] = { { 0, true }, { 1, true }, { 2, false }, { 0, false } };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "answering report " << step.answered << " of "
                                        << shell->standingReports.size());
        shell->AnswerReport(step.answered);
        EXPECT_FALSE(FakePeerOf(*Form1).IsActive()) << "the main form made active while a report stands";
        FakePeerOf(*Form1->Button2).Press();
        EXPECT_EQ(clicks, 0) << "a click taken while a report stands";
        if (step.failsAgain) {
            const std::size_t shown = shell->reports.size();
            failAndShow();
            EXPECT_EQ(shell->reports.size(), shown + 1) << "a new failure shown in the place given back";
        }
    }
    ASSERT_EQ(shell->standingReports.size(), 1u);
    shell->AnswerReport(0);
    EXPECT_TRUE(FakePeerOf(*Form1).IsActive()) << "the keyboard back with the window active before the first";
    FakePeerOf(*Form1->Button2).Press();
    EXPECT_EQ(clicks, 1);
}

TEST_F(Applications, ClosingTheMainFormTerminates)
{
    application->CreateForm(Form1);
    ASSERT_NE(Form1, nullptr);
    EXPECT_EQ(application->MainForm(), Form1);
    Form1->CloseRequested();
    EXPECT_TRUE(application->Terminated());
    EXPECT_EQ(shell->quitRequests, 1);
}

struct ShowCase {
    const char* name;
    StartShowState requested;
    // What shows at first: the task-bar entry, and the main form or not.
    FakeShell::Entry entry;
    bool formShown;
    // The state the main form first shows in, now or once it is restored.
    TWindowState shown;
};

class StartShowStates : public Applications, public ::testing::WithParamInterface<ShowCase> { };

TEST_P(StartShowStates, DecideHowTheMainFormIsFirstShown)
{
    application->CreateForm(Form1);
    application->Run(GetParam().requested);
    EXPECT_EQ(shell->entry, GetParam().entry);
    EXPECT_EQ(Form1->Visible(), GetParam().formShown);
    if (!GetParam().formShown) {
        // Restoring the entry shows the main form for the first time.
        shell->RestoreEntry();
        EXPECT_EQ(shell->entry, FakeShell::Entry::Shown);
        EXPECT_TRUE(Form1->Visible());
    }
    EXPECT_EQ(Form1->WindowState(), GetParam().shown);
    ASSERT_FALSE(Fakes().journal.empty());
    EXPECT_EQ(Fakes().journal.front(), "Form1.Show(" + std::to_string(static_cast<int>(GetParam().shown)) + ")");
}

INSTANTIATE_TEST_SUITE_P(
    Requests, StartShowStates,
    ::testing::Values(
        ShowCase { "default", StartShowState::Default, FakeShell::Entry::Shown, true, TWindowState::wsNormal },
        ShowCase { "maximized", StartShowState::Maximized, FakeShell::Entry::Shown, true, TWindowState::wsMaximized },
        ShowCase { "minimized", StartShowState::Minimized, FakeShell::Entry::Minimized, false, TWindowState::wsNormal }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Applications, MinimisingTheMainFormMinimisesTheApplication)
{
    application->CreateForm(Form1);
    application->Run(StartShowState::Default);
    FakePeerOf(*Form1).Activate();
    FakePeerOf(*Form1->Button2).Click();
    FakePeerOf(*Form1).Minimize();
    EXPECT_EQ(shell->entry, FakeShell::Entry::Minimized);
    EXPECT_FALSE(Form1->Visible());
    // Restored, it comes back as it was, with the focus where it was.
    shell->RestoreEntry();
    EXPECT_TRUE(Form1->Visible());
    EXPECT_TRUE(FakePeerOf(*Form1->Button2).HasFocus());
    EXPECT_EQ(std::count(Fakes().journal.begin(), Fakes().journal.end(), "Form1.ShowAgain"), 1);
    // Close on the entry closes the main form, which ends the program.
    shell->CloseEntry();
    EXPECT_TRUE(application->Terminated());
}

TEST_F(Applications, TheLastChanceReportNamesWhereTheFailureWasRaised)
{
    Fakes().refuseTimers = true;
    try {
        application->CreateForm(Form1);
        FAIL() << "the main form was built without a timer";
    } catch (...) {
        application->ShowLastChanceReport(std::current_exception());
    }
    ASSERT_EQ(shell->lastChanceReports.size(), 1u);
    // The module is the program file, wherever the raising code lies in it.
    const std::string program = CORE_TEST_PROGRAM_FILE;
    const std::regex expected("Exception EReadError in module " + std::regex_replace(program, std::regex("\\."), "\\.")
                              + " at [0-9A-F]{8}\\.\r\n"
                                "Error reading Timer1\\.OnTimer: Not enough timers available\\.\r\n");
    const std::string& text = shell->lastChanceReports[0].text;
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
    EXPECT_EQ(text.find(" at 00000000."), std::string::npos) << "an address was found";
}

}

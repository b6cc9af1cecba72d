/*
 * Stands in for a platform's windows, controls, timers, wakes and application shell, so that the
 * core runs without a display. The core gets its peers from the Create functions, and FakePeerOf()
 * and FakeShellOf() give a test the same objects to inspect or drive. What the core asks for is
 * stored in the peer or added to the shared journal, while user actions travel the other way
 * through the events interfaces. Focus, the active form and the peer count are shared through
 * Fakes().
 */
#include "FakeBackend.h"

#include "app/Application.h"
#include "app/TextCase.h"
#include "components/Form.h"
#include "components/FormResource.h"
#include "components/Scaling.h"
#include "components/Timer.h"
#include "components/WinControl.h"
#include "components/Worker.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <thread>

// Assigning a fresh object also empties textHeight, so it is set again afterwards, and the wake
// count, kept outside the struct, is cleared by hand. Peers still alive would take livePeers below
// zero when they are destroyed later.
void FakeWindowSystem::Reset()
{
    *this = FakeWindowSystem {};
    FakeWakes() = 0;
    // The sign of the height is ignored: -11 gives 11*13/11 = 13, and -22 gives 26.
    textHeight = [](const TFont& font) { return MulDivRounded(std::abs(font.height), 13, 11); };
}

// Atomic because wakes may be asked for from worker threads. As a member it would make
// FakeWindowSystem unassignable, and Reset() relies on assignment.
std::atomic<int>& FakeWakes()
{
    static std::atomic<int> wakes { 0 };
    return wakes;
}

FakeWindowSystem& Fakes()
{
    // Reset() here makes textHeight callable from the first use. It must not call Fakes(), whose
    // static is still being initialised at that point.
    static FakeWindowSystem fakes = [] {
        FakeWindowSystem initial;
        initial.Reset();
        return initial;
    }();
    return fakes;
}

// ---- forms

FakeFormPeer::FakeFormPeer(FormEvents& events)
    : m_events(events)
    , m_form(static_cast<const TForm&>(events))
{
    ++Fakes().livePeers;
}

FakeFormPeer::~FakeFormPeer()
{
    --Fakes().livePeers;
    if (Fakes().activeForm == this)
        Fakes().activeForm = nullptr;
    if (Fakes().focus == this)
        Fakes().focus = nullptr;
}

void FakeFormPeer::Activate()
{
    // Set before the event, so that IsActive() already holds in the form's handler.
    Fakes().activeForm = this;
    m_events.ActivationReceived();
}

void FakeFormPeer::Minimize()
{
    // Unless the form takes care of it, the window minimises on its own.
    if (!m_events.MinimizeRequested())
        Hide();
}

void FakeFormPeer::Deactivate()
{
    if (Fakes().activeForm == this)
        Fakes().activeForm = nullptr;
    Fakes().focus = nullptr;
}

void FakeFormPeer::CreateHandle(const std::string& className)
{
    m_className = className;
}

int FakeFormPeer::TextHeight() const
{
    return Fakes().textHeight(m_font);
}

void FakeFormPeer::SetScrollRange(int right, int bottom)
{
    m_scrollRight = right;
    m_scrollBottom = bottom;
}

void FakeFormPeer::Show(TWindowState state)
{
    m_visible = true;
    Fakes().journal.push_back(m_form.Name() + ".Show(" + std::to_string(static_cast<int>(state)) + ")");
}

void FakeFormPeer::ShowAgain()
{
    m_visible = true;
    Fakes().journal.push_back(m_form.Name() + ".ShowAgain");
    Activate();
}

void FakeFormPeer::Hide()
{
    m_visible = false;
    Deactivate();
}

void FakeFormPeer::FocusWindow()
{
    Fakes().focus = this;
    Fakes().journal.push_back(m_form.Name() + ".FocusWindow");
}

std::unique_ptr<FormPeer> CreateFormPeer(FormEvents& events)
{
    return std::make_unique<FakeFormPeer>(events);
}

FakeFormPeer& FakePeerOf(const TForm& form)
{
    return static_cast<FakeFormPeer&>(form.Peer());
}

// ---- controls

FakeControlPeer::FakeControlPeer(ControlEvents& events)
    : m_events(events)
    , m_clicks(dynamic_cast<ClickEvents*>(&events))
    , m_control(dynamic_cast<const TComponent&>(events))
{
    ++Fakes().livePeers;
}

FakeControlPeer::~FakeControlPeer()
{
    --Fakes().livePeers;
    if (Fakes().focus == this)
        Fakes().focus = nullptr;
}

void FakeControlPeer::Log(const std::string& what) const
{
    Fakes().journal.push_back(m_control.Name() + "." + what);
}

void FakeControlPeer::Click()
{
    if (!m_enabled || !m_visible)
        return;
    Focus();
    if (m_clicks)
        m_clicks->ClickReceived();
}

void FakeControlPeer::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    Log(enabled ? "Enable" : "Disable");
}

void FakeControlPeer::Focus()
{
    Fakes().focus = this;
    Log("Focus");
    // The window system tells the control, as a real one would.
    m_events.FocusReceived();
}

// Unlike Click(), this neither checks that the control is enabled and visible nor moves the focus.
void FakeControlPeer::Press()
{
    Log("Press");
    if (m_clicks)
        m_clicks->ClickReceived();
}

std::unique_ptr<ControlPeer> CreateControlPeer(const std::string&, ControlEvents& events, FormPeer&)
{
    return std::make_unique<FakeControlPeer>(events);
}

FakeControlPeer& FakePeerOf(const TWinControl& control)
{
    return dynamic_cast<FakeControlPeer&>(control.Peer());
}

// ---- timers

FakeTimerPeer::FakeTimerPeer(TimerEvents& events)
    : m_events(events)
{
    ++Fakes().livePeers;
}

FakeTimerPeer::~FakeTimerPeer()
{
    --Fakes().livePeers;
    if (m_running)
        ++Fakes().timersFreedRunning;
}

void FakeTimerPeer::Expire()
{
    if (m_running)
        m_events.Expired();
}

// The call is recorded even when it is refused. A refusal leaves the running state and interval as
// they were.
bool FakeTimerPeer::Start(std::chrono::milliseconds interval)
{
    m_calls.push_back("start " + std::to_string(interval.count()));
    if (Fakes().refuseTimers)
        return false;
    m_running = true;
    m_interval = interval;
    return true;
}

void FakeTimerPeer::Stop()
{
    m_calls.push_back("stop");
    m_running = false;
}

std::unique_ptr<TimerPeer> CreateTimerPeer(TimerEvents& events)
{
    return std::make_unique<FakeTimerPeer>(events);
}

FakeTimerPeer& FakePeerOf(const TTimer& timer)
{
    return static_cast<FakeTimerPeer&>(timer.Peer());
}

// ---- wakes

FakeWakePeer::FakeWakePeer(WakeEvents& events)
    : m_events(events)
{
    ++Fakes().livePeers;
}

FakeWakePeer::~FakeWakePeer()
{
    --Fakes().livePeers;
}

bool FakeWakePeer::AwaitWake(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    // The predicate catches a wake that came before the wait began and ignores spurious ones. The
    // wake stays pending until Deliver() takes it.
    return m_woken.wait_for(lock, limit, [this] { return m_pending > 0; });
}

void FakeWakePeer::Deliver()
{
    {
        // The lock ends before Woken(), because a handler that leads back to Wake() on this thread
        // would otherwise deadlock on the mutex. Three pending wakes make one Woken().
        const std::lock_guard lock(m_mutex);
        if (m_pending == 0)
            return;
        m_pending = 0;
    }
    m_events.Woken();
}

void FakeWakePeer::DropWakes()
{
    const std::lock_guard lock(m_mutex);
    m_dropping = true;
}

void FakeWakePeer::Wake()
{
    ++FakeWakes();
    {
        const std::lock_guard lock(m_mutex);
        if (m_dropping)
            return;
        ++m_pending;
    }
    m_woken.notify_all();
}

std::unique_ptr<WakePeer> CreateWakePeer(WakeEvents& events)
{
    return std::make_unique<FakeWakePeer>(events);
}

FakeWakePeer& FakePeerOf(const TWorker& worker)
{
    return static_cast<FakeWakePeer&>(worker.Peer());
}

bool AwaitIdle(const TWorker& worker, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Idleness is checked before the deadline, so an idle worker gives true even with a limit of
    // zero.
    while (worker.Running()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// ---- the application

void FakeShell::RunPending()
{
    while (!pending.empty()) {
        // Taken off the queue before it runs, since the action may add others. If it throws, it is
        // gone and the rest stay queued.
        auto action = std::move(pending.front());
        pending.pop_front();
        action();
    }
}

void FakeShell::MinimizeApplication(FormPeer& mainForm)
{
    // The main window goes with the application into its entry.
    mainForm.Hide();
    entry = Entry::Minimized;
}

namespace {

class FakeActiveWindow final : public ActiveWindow {
public:
    explicit FakeActiveWindow(FakeFormPeer* form) : m_form(form) { }
    void Activate() override
    {
        if (m_form && m_form->IsVisible())
            m_form->Activate();
    }

private:
    FakeFormPeer* m_form;
};

}

std::unique_ptr<ActiveWindow> FakeShell::ActiveWindowNow()
{
    return std::make_unique<FakeActiveWindow>(Fakes().activeForm);
}

// answerReport may lead to another report while this one stands: standing and mostStanding then
// reach 2. If it throws, the report no longer counts as standing and dismissed is not called.
void FakeShell::ShowFailureReport(const std::string& caption, const std::string& text, FormPeer*,
                                  std::function<void()> dismissed)
{
    reports.push_back({ caption, text });
    ++standing;
    mostStanding = std::max(mostStanding, standing);
    if (leaveReportsStanding) {
        standingReports.push_back(std::move(dismissed));
        return;
    }
    try {
        if (answerReport)
            answerReport();
    } catch (...) {
        // Taken for a box that could not be shown.
        --standing;
        throw;
    }
    // Lowered before the callback, so a report that dismissed shows next does not count as
    // standing beside this one.
    --standing;
    dismissed();
}

void FakeShell::AnswerReport(std::size_t index)
{
    // at() throws for a bad index before anything changes. The callback leaves the list before it
    // runs, as it may add or answer reports itself. Later entries move down: after answering 0,
    // the former 1 is 0.
    const std::function<void()> dismissed = std::move(standingReports.at(index));
    standingReports.erase(standingReports.begin() + static_cast<std::ptrdiff_t>(index));
    --standing;
    dismissed();
}

std::unique_ptr<ApplicationShell> CreateApplicationShell(ApplicationEvents& events)
{
    return std::make_unique<FakeShell>(events);
}

FakeShell& FakeShellOf(const TApplication& application)
{
    return static_cast<FakeShell&>(application.Shell());
}

// ---- the rest of a platform

std::optional<std::string> LoadFormResource(const std::string& className)
{
    const auto found = Fakes().formResources.find(className);
    if (found == Fakes().formResources.end())
        return std::nullopt;
    return found->second;
}

namespace {

// Plain ASCII is all the tests need: the platforms' own are tested with them.
class AsciiTextCase final : public TextCase {
public:
    std::size_t FirstCharacterLength(std::string_view text) const override { return text.empty() ? 0 : 1; }
    std::string Lower(std::string_view text) const override
    {
        std::string lower(text);
        // std::tolower is undefined for negative values other than EOF, which plain char can give
        // for bytes above 127; hence the unsigned char.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return lower;
    }
};

}

const TextCase& WindowTextCase()
{
    static const AsciiTextCase textCase;
    return textCase;
}

#pragma once

// A backend for the core's tests: it shows nothing, writes down what the core
// told it, and lets a test play the user and the window system: activate a
// form, press keys, click, let a timer expire, answer reports. Like the
// backends that ship, its peers keep what they are given and report through
// the components' events interfaces alone.

#include "app/ApplicationShell.h"
#include "components/Peers.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <map>
#include <string>
#include <vector>

class TApplication;
class TComponent;
class TForm;
class TTimer;
class TWinControl;
class TWorker;
class FakeFormPeer;

// The window system as the fake peers share it. Reset() before each test.
struct FakeWindowSystem {
    int screenDensity = 96;
    // The text height of "0" in a font: by default 13 for the designed
    // -11, and in proportion for other heights.
    std::function<int(const TFont&)> textHeight;
    bool refuseTimers = false;
    std::map<std::string, std::string> formResources;

    // Peer calls that change what the user sees, in order, as
    // "<component>.<what>" lines.
    std::vector<std::string> journal;
    int livePeers = 0;
    // Timer peers that were freed while their timer still ran.
    int timersFreedRunning = 0;
    FakeFormPeer* activeForm = nullptr;
    // What holds the keyboard focus: a control's peer, a form's, or nothing.
    const void* focus = nullptr;

    void Reset();
};

FakeWindowSystem& Fakes();
// The wakes that fake wake peers were asked for since the last Reset(), from
// whichever thread.
std::atomic<int>& FakeWakes();

class FakeFormPeer final : public FormPeer {
public:
    explicit FakeFormPeer(FormEvents& events);
    ~FakeFormPeer() override;

    const std::string& ClassName() const { return m_className; }
    const Bounds& OuterBounds() const { return m_bounds; }
    const std::string& Caption() const { return m_caption; }
    const TFont& Font() const { return m_font; }
    int ScrollRight() const { return m_scrollRight; }
    int ScrollBottom() const { return m_scrollBottom; }
    bool HasFocus() const { return Fakes().focus == this; }

    // The user activates the window, or another one.
    void Activate();
    void Deactivate();
    // The user asks to close the window, or to minimise it.
    void Close() { m_events.CloseRequested(); }
    void Minimize();

    void CreateHandle(const std::string& className) override;
    void SetBounds(const Bounds& outer) override { m_bounds = outer; }
    void SetCaption(const std::string& caption) override { m_caption = caption; }
    void SetFont(const TFont& font) override { m_font = font; }
    int TextHeight() const override;
    int ScreenDensity() const override { return Fakes().screenDensity; }
    void SetScrollRange(int right, int bottom) override;
    void Show(TWindowState state) override;
    void ShowAgain() override;
    void Hide() override;
    bool IsVisible() const override { return m_visible; }
    bool IsActive() const override { return Fakes().activeForm == this; }
    void FocusWindow() override;

private:
    FormEvents& m_events;
    // The form, for its name in the journal only.
    const TForm& m_form;
    std::string m_className;
    Bounds m_bounds;
    std::string m_caption;
    TFont m_font;
    int m_scrollRight = 0;
    int m_scrollBottom = 0;
    bool m_visible = false;
};

// The peer of every kind of control, made for whatever kind the core asks for:
// it keeps what every control is given, and what a control that clicks and a
// push button are given, and plays the user on it.
class FakeControlPeer final : public ButtonPeer {
public:
    explicit FakeControlPeer(ControlEvents& events);
    ~FakeControlPeer() override;

    const Bounds& BoundsRect() const { return m_bounds; }
    const std::string& Caption() const { return m_caption; }
    bool IsEnabled() const { return m_enabled; }
    bool IsVisible() const { return m_visible; }
    bool IsTabStop() const { return m_tabStop; }
    bool IsDefault() const { return m_default; }
    bool IsChecked() const { return m_checked; }
    bool HasFocus() const { return Fakes().focus == this; }

    // The user clicks the control: a disabled or hidden one ignores it, and
    // one that does not click only takes the focus.
    void Click();

    void SetBounds(const Bounds& bounds) override { m_bounds = bounds; }
    void SetCaption(const std::string& caption) override { m_caption = caption; }
    void SetEnabled(bool enabled) override;
    void SetVisible(bool visible) override { m_visible = visible; }
    void SetTabStop(bool tabStop) override { m_tabStop = tabStop; }
    void Focus() override;
    void SetDefault(bool isDefault) override { m_default = isDefault; }
    void SetChecked(bool checked) override { m_checked = checked; }
    void Press() override;

private:
    void Log(const std::string& what) const;

    ControlEvents& m_events;
    // The events of a control that clicks; null for any other.
    ClickEvents* m_clicks;
    // The control, for its name in the journal only.
    const TComponent& m_control;
    Bounds m_bounds;
    std::string m_caption;
    bool m_enabled = true;
    bool m_visible = true;
    bool m_tabStop = true;
    bool m_default = false;
    bool m_checked = false;
};

class FakeTimerPeer final : public TimerPeer {
public:
    explicit FakeTimerPeer(TimerEvents& events);
    ~FakeTimerPeer() override;

    bool Running() const { return m_running; }
    std::chrono::milliseconds Interval() const { return m_interval; }
    // Every Start and Stop, as "start 1000" and "stop".
    const std::vector<std::string>& Calls() const { return m_calls; }

    // The window system delivers one expiry.
    void Expire();

    bool Start(std::chrono::milliseconds interval) override;
    void Stop() override;

private:
    TimerEvents& m_events;
    bool m_running = false;
    std::chrono::milliseconds m_interval { 0 };
    std::vector<std::string> m_calls;
};

// The way back from a worker's thread: wakes are counted as they come, from
// any thread, and the test plays the event loop that delivers them.
class FakeWakePeer final : public WakePeer {
public:
    explicit FakeWakePeer(WakeEvents& events);
    ~FakeWakePeer() override;

    // Waits up to `limit` for a wake not yet delivered; false if none came.
    bool AwaitWake(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // The event loop takes the wakes that came, merged into one Woken().
    void Deliver();
    // From now on wakes are lost on the way, as when a full queue refuses them.
    void DropWakes();

    void Wake() override;

private:
    WakeEvents& m_events;
    std::mutex m_mutex;
    std::condition_variable m_woken;
    int m_pending = 0;
    bool m_dropping = false;
};

FakeFormPeer& FakePeerOf(const TForm& form);
FakeControlPeer& FakePeerOf(const TWinControl& control);
FakeTimerPeer& FakePeerOf(const TTimer& timer);
FakeWakePeer& FakePeerOf(const TWorker& worker);
// Waits until `worker` has no job waiting or running, as a test must before it
// plays the event loop for what the job handed back; false after `limit`.
bool AwaitIdle(const TWorker& worker, std::chrono::milliseconds limit = std::chrono::seconds(10));

// The application's side, with an application window of its own that bears
// the task-bar entry, as on Win32. Reports are answered by `answerReport`,
// which runs while the report stands (by default it returns at once, as a
// user pressing OK); actions to run after a handler wait in a queue until
// RunPending().
class FakeShell final : public ApplicationShell {
public:
    struct Report {
        std::string caption;
        std::string text;
    };

    explicit FakeShell(ApplicationEvents& events) : m_events(events) { }

    std::string title;
    // The task-bar entry: not there, there, or there and minimised.
    enum class Entry { None, Shown, Minimized } entry = Entry::None;
    int mouseCaptureCancels = 0;
    std::vector<Report> reports;
    std::vector<Report> lastChanceReports;
    int standing = 0;
    int mostStanding = 0;
    int quitRequests = 0;
    // A report is answered before the call returns: answerReport runs while
    // it stands. Unless reports are left standing, as where they are not
    // modal: then each waits in standingReports, oldest first, until
    // AnswerReport answers it, in any order.
    std::function<void()> answerReport;
    bool leaveReportsStanding = false;
    std::vector<std::function<void()>> standingReports;
    void AnswerReport(std::size_t index);
    std::deque<std::function<void()>> pending;

    // Runs what waits to run after a handler, and what that queues in turn.
    void RunPending();
    // The user closes, minimises or restores the task-bar entry.
    void CloseEntry() { m_events.CloseRequested(); }
    void MinimizeEntry() { m_events.MinimizeRequested(); }
    void RestoreEntry() { m_events.RestoreRequested(); }

    void SetTitle(const std::string& title) override { this->title = title; }
    void AdoptMainForm(FormPeer&) override { }
    void ShowApplication() override { entry = Entry::Shown; }
    void MinimizeApplication(FormPeer& mainForm) override;
    void RestoreApplication() override { entry = Entry::Shown; }
    void Run() override { RunPending(); }
    void Quit() override { ++quitRequests; }
    void RunAfterHandler(std::function<void()> action) override { pending.push_back(std::move(action)); }
    void CancelMouseCapture() override { ++mouseCaptureCancels; }
    std::unique_ptr<ActiveWindow> ActiveWindowNow() override;
    void ShowFailureReport(const std::string& caption, const std::string& text, FormPeer* mainForm,
                           std::function<void()> dismissed) override;
    void ShowLastChanceReport(const std::string& caption, const std::string& text) override
    {
        lastChanceReports.push_back({ caption, text });
    }

private:
    ApplicationEvents& m_events;
};

FakeShell& FakeShellOf(const TApplication& application);

// The description of TForm1 that the program is built with.
extern const char* const Unit1Description;

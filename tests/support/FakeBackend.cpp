#include "FakeBackend.h"

#include "app/Application.h"
#include "app/TextCase.h"
#include "components/Button.h"
#include "components/Form.h"
#include "components/FormResource.h"
#include "components/Timer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

void FakeWindowSystem::Reset()
{
    *this = FakeWindowSystem {};
    textHeight = [](const TFont& font) { return MulDivRounded(std::abs(font.height), 13, 11); };
}

FakeWindowSystem& Fakes()
{
    static FakeWindowSystem fakes = [] {
        FakeWindowSystem initial;
        initial.Reset();
        return initial;
    }();
    return fakes;
}

// ---- forms

FakeFormPeer::FakeFormPeer(TForm& form)
    : m_form(form)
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
    Fakes().activeForm = this;
    m_form.ActivationReceived();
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

void FakeFormPeer::Hide()
{
    m_visible = false;
}

void FakeFormPeer::FocusWindow()
{
    Fakes().focus = this;
    Fakes().journal.push_back(m_form.Name() + ".FocusWindow");
}

std::unique_ptr<FormPeer> CreateFormPeer(TForm& form)
{
    return std::make_unique<FakeFormPeer>(form);
}

FakeFormPeer& FakePeerOf(const TForm& form)
{
    return static_cast<FakeFormPeer&>(form.Peer());
}

// ---- buttons

FakeButtonPeer::FakeButtonPeer(TButton& button)
    : m_button(button)
{
    ++Fakes().livePeers;
}

FakeButtonPeer::~FakeButtonPeer()
{
    --Fakes().livePeers;
    if (Fakes().focus == this)
        Fakes().focus = nullptr;
}

void FakeButtonPeer::Log(const std::string& what) const
{
    Fakes().journal.push_back(m_button.Name() + "." + what);
}

void FakeButtonPeer::Click()
{
    if (!m_enabled || !m_visible)
        return;
    Focus();
    m_button.ClickReceived();
}

void FakeButtonPeer::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    Log(enabled ? "Enable" : "Disable");
}

void FakeButtonPeer::Focus()
{
    Fakes().focus = this;
    Log("Focus");
    // The window system tells the control, as a real one would.
    m_button.FocusReceived();
}

void FakeButtonPeer::SetDefault(bool isDefault)
{
    m_default = isDefault;
}

void FakeButtonPeer::Press()
{
    Log("Press");
    m_button.ClickReceived();
}

std::unique_ptr<ButtonPeer> CreateButtonPeer(TButton& button, FormPeer&)
{
    return std::make_unique<FakeButtonPeer>(button);
}

FakeButtonPeer& FakePeerOf(const TWinControl& control)
{
    return static_cast<FakeButtonPeer&>(control.Peer());
}

// ---- timers

FakeTimerPeer::FakeTimerPeer(TTimer& timer)
    : m_timer(timer)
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
        m_timer.Expired();
}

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

std::unique_ptr<TimerPeer> CreateTimerPeer(TTimer& timer)
{
    return std::make_unique<FakeTimerPeer>(timer);
}

FakeTimerPeer& FakePeerOf(const TTimer& timer)
{
    return static_cast<FakeTimerPeer&>(timer.Peer());
}

// ---- the application

void FakeShell::RunPending()
{
    while (!pending.empty()) {
        auto action = std::move(pending.front());
        pending.pop_front();
        action();
    }
}

void FakeShell::ShowMainForm(TForm& form)
{
    form.Show();
}

void FakeShell::ShowFailureReport(const std::string& caption, const std::string& text)
{
    reports.push_back({ caption, text });
    ++standing;
    mostStanding = std::max(mostStanding, standing);
    struct Dismissed {
        int& standing;
        ~Dismissed() { --standing; }
    } dismissed { standing };
    if (answerReport)
        answerReport();
}

std::unique_ptr<ApplicationShell> CreateApplicationShell(TApplication&)
{
    return std::make_unique<FakeShell>();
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

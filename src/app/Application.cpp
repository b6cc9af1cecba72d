#include "app/Application.h"

#include "app/ApplicationShell.h"
#include "app/ApplicationTitle.h"
#include "app/CodeLocation.h"
#include "app/FailureInfo.h"
#include "app/ProgramFile.h"
#include "app/ReportText.h"
#include "app/TextCase.h"
#include "components/ComponentRegistry.h"
#include "components/Dispatch.h"
#include "components/Form.h"
#include "components/InputGate.h"

#include <algorithm>

TApplication* Application = nullptr;

TApplication::TApplication()
    : TComponent(nullptr)
    , m_shell(CreateApplicationShell(*this))
    , m_title(ApplicationTitle(ProgramFilePath(), WindowTextCase()))
{
    m_shell->SetTitle(m_title);
    RegisterComponents(ComponentClasses());
    SetFailureHandler([this](const std::exception_ptr& failure) { HandleException(failure); });
    // A report stands in front of the whole program: no form takes input,
    // however it comes, until the last report is dismissed.
    SetInputGate([this] { return m_standing.empty(); });
    Application = this;
}

TApplication::~TApplication()
{
    SetFailureHandler(nullptr);
    SetInputGate(nullptr);
    // The forms go first, their timers with them, while the shell still runs.
    DestroyComponents();
    m_shell.reset();
    Application = nullptr;
}

void TApplication::SetMainForm(TForm& form)
{
    form.HandleNeeded();
    m_shell->AdoptMainForm(form.Peer());
    m_mainForm = &form;
    form.SetOnClose([this](TComponent*) { Terminate(); });
    form.SetOnMinimize([this](TComponent*) { MinimizeRequested(); });
}

void TApplication::Run(StartShowState state)
{
    if (!m_mainForm)
        return;
    if (state == StartShowState::Maximized)
        m_mainForm->SetWindowState(TWindowState::wsMaximized);
    else if (state == StartShowState::Minimized)
        m_mainForm->SetWindowState(TWindowState::wsMinimized);
    if (m_mainForm->WindowState() == TWindowState::wsMinimized) {
        // Only the task-bar entry shows, minimised. The main form first
        // appears when the entry is restored, in its normal state.
        m_mainForm->SetWindowState(TWindowState::wsNormal);
        m_shell->MinimizeApplication(m_mainForm->Peer());
    } else {
        m_shell->ShowApplication();
        m_mainForm->Show();
    }
    if (!m_terminated)
        m_shell->Run();
}

void TApplication::CloseRequested()
{
    if (m_mainForm)
        m_mainForm->CloseRequested();
}

void TApplication::MinimizeRequested()
{
    if (m_mainForm)
        m_shell->MinimizeApplication(m_mainForm->Peer());
}

void TApplication::RestoreRequested()
{
    m_shell->RestoreApplication();
    // The main form comes back as it was, with the focus where it was.
    if (m_mainForm && !m_mainForm->Visible())
        m_mainForm->Show();
}

void TApplication::Terminate()
{
    m_terminated = true;
    m_shell->Quit();
}

void TApplication::HandleException(const std::exception_ptr& failure)
{
    if (m_terminated || m_reports >= MaxStandingReports)
        return;
    ++m_reports;
    m_shell->RunAfterHandler([this, failure] {
        // Even a report that could not be shown must give its place back.
        if (m_terminated || !ShowFailureReport(failure))
            --m_reports;
    });
}

bool TApplication::ShowFailureReport(const std::exception_ptr& failure)
{
    const int id = ++m_lastReportId;
    try {
        m_shell->CancelMouseCapture();
        m_standing.push_back({ id, m_shell->ActiveWindowNow() });
        m_shell->ShowFailureReport(Title(), FailureReportText(DescribeFailure(failure).message),
                                   m_mainForm ? &m_mainForm->Peer() : nullptr, [this, id] { ReportDismissed(id); });
        return true;
    } catch (...) {
        std::erase_if(m_standing, [id](const StandingReport& report) { return report.id == id; });
        return false;
    }
}

void TApplication::ReportDismissed(int id)
{
    const auto report = std::ranges::find(m_standing, id, &StandingReport::id);
    if (report == m_standing.end())
        return;
    --m_reports;
    std::unique_ptr<ActiveWindow> activeBefore = std::move(report->activeBefore);
    const auto newer = m_standing.erase(report);
    if (newer != m_standing.end()) {
        // Answered while a newer report stands, as where reports are not
        // modal: the newer one goes back, when it goes, to the window that
        // was active before this one.
        newer->activeBefore = std::move(activeBefore);
        return;
    }
    // The window that was active before takes the keyboard again, unless
    // the program ended while the report stood.
    if (activeBefore && !m_terminated)
        activeBefore->Activate();
}

void TApplication::ShowLastChanceReport(const std::exception_ptr& failure)
{
    const FailureInfo info = DescribeFailure(failure);
    const CodeLocation location = LocateCode(info.raisedAt);
    m_shell->ShowLastChanceReport(
        LastChanceReportCaption, LastChanceReportText(info.className, location.moduleFileName, location.offset, info.message));
}

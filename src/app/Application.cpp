#include "app/Application.h"

#include "app/ApplicationShell.h"
#include "app/ApplicationTitle.h"
#include "app/CodeLocation.h"
#include "app/FailureInfo.h"
#include "app/ProgramFile.h"
#include "app/ReportText.h"
#include "app/TextCase.h"
#include "components/ComponentClasses.h"
#include "components/Dispatch.h"
#include "components/Form.h"

TApplication* Application = nullptr;

TApplication::TApplication()
    : TComponent(nullptr)
    , m_shell(CreateApplicationShell(*this))
    , m_title(ApplicationTitle(ProgramFilePath(), WindowTextCase()))
{
    m_shell->SetTitle(m_title);
    RegisterComponents(ComponentClasses());
    SetFailureHandler([this](std::exception_ptr failure) { HandleException(failure); });
    Application = this;
}

TApplication::~TApplication()
{
    SetFailureHandler(nullptr);
    // The forms go first, their timers with them, while the shell still runs.
    DestroyComponents();
    m_shell.reset();
    Application = nullptr;
}

void TApplication::SetMainForm(TForm& form)
{
    m_mainForm = &form;
    form.SetOnClose([this](TComponent*) { Terminate(); });
}

void TApplication::Run(StartShowState state)
{
    if (!m_mainForm)
        return;
    if (state == StartShowState::Maximized)
        m_mainForm->SetWindowState(TWindowState::wsMaximized);
    else if (state == StartShowState::Minimized)
        m_mainForm->SetWindowState(TWindowState::wsMinimized);
    m_shell->ShowMainForm(*m_mainForm);
    if (!m_terminated)
        m_shell->Run();
}

void TApplication::Terminate()
{
    m_terminated = true;
    m_shell->Quit();
}

void TApplication::HandleException(std::exception_ptr failure)
{
    if (m_terminated || m_reports >= MaxStandingReports)
        return;
    ++m_reports;
    m_shell->RunAfterHandler([this, failure] {
        if (!m_terminated) {
            try {
                m_shell->ShowFailureReport(Title(), FailureReportText(DescribeFailure(failure).message));
            } catch (...) {
                // Even a report that could not be shown must give the program back.
            }
        }
        --m_reports;
    });
}

void TApplication::ShowLastChanceReport(std::exception_ptr failure)
{
    const FailureInfo info = DescribeFailure(failure);
    const CodeLocation location = LocateCode(info.raisedAt);
    m_shell->ShowLastChanceReport(
        LastChanceReportCaption, LastChanceReportText(info.className, location.moduleFileName, location.offset, info.message));
}

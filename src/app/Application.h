#pragma once

#include "app/ApplicationShell.h"
#include "app/StartShowState.h"
#include "components/Component.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

class TForm;

// The application object: the application title, the shell that bears it, and
// the program's forms, which it owns and frees when it is freed.
//
// It runs the event loop and reports every failure that reaches it in a failure
// report. Reports stand in front of the program while the loop goes on, one
// above the other, at most MaxStandingReports at once: a failure that comes
// while that many stand is not shown, since the reports already tell the user
// what goes wrong, and polling goes on.
//
// The main form stands for the whole application: minimising it minimises
// the application into its task-bar entry, and closing it ends the program.
class TApplication final : public TComponent, public ApplicationEvents {
public:
    static constexpr int MaxStandingReports = 3;

    TApplication();
    ~TApplication() override;

    const std::string& Title() const { return m_title; }
    TForm* MainForm() const { return m_mainForm; }
    ApplicationShell& Shell() const { return *m_shell; }

    // Creates a form owned by the application; the first becomes the main form.
    // The reference is null until the form is whole, and again if it fails.
    template<typename F>
    void CreateForm(F*& reference)
    {
        reference = nullptr;
        F& form = CreateComponent<F>();
        if (!m_mainForm)
            SetMainForm(form);
        reference = &form;
    }

    // Shows the main form as `state` asks and runs the event loop until the
    // application is terminated.
    void Run(StartShowState state);
    // Ends the loop: the main form was closed, or the session ends.
    void Terminate();
    bool Terminated() const { return m_terminated; }

    void CloseRequested() override;
    void MinimizeRequested() override;
    void RestoreRequested() override;
    void SessionEnding() override { Terminate(); }
    void QuitReceived() override { m_terminated = true; }

    // Shows a failure report, unless MaxStandingReports already stand.
    void HandleException(const std::exception_ptr& failure);
    // The report for a failure that ends the start; the program then ends.
    void ShowLastChanceReport(const std::exception_ptr& failure);

private:
    void SetMainForm(TForm& form);
    // Shows the report, or returns false if it could not be shown.
    bool ShowFailureReport(const std::exception_ptr& failure);
    void ReportDismissed(int id);

    std::unique_ptr<ApplicationShell> m_shell;
    // Formed once from the program file; the application window bears it and
    // reports are captioned with it.
    const std::string m_title;
    TForm* m_mainForm = nullptr;
    bool m_terminated = false;
    // Admitted and not yet dismissed, whether already on screen or not.
    int m_reports = 0;
    // On screen now, oldest first, each with the window that was active
    // before it: while any stands, no form takes input.
    struct StandingReport {
        int id;
        std::unique_ptr<ActiveWindow> activeBefore;
    };
    std::vector<StandingReport> m_standing;
    int m_lastReportId = 0;
};

extern TApplication* Application;

#pragma once

#include "components/Component.h"

#include <exception>
#include <memory>
#include <string>

class QApplication;
class QWidget;
class TForm;

// The start show states that change how the main window first appears.
enum class StartShowState { Default, Maximized, Minimized };

// The application object: the toolkit's application with no arguments given
// to it, the application title, the application window that bears that title,
// and the program's forms, which it owns and frees when it is freed.
//
// It runs the event loop and reports every failure that reaches it in a failure
// report. Reports stand in front of the program while the loop goes on, one
// above the other, at most MaxStandingReports at once: a failure that comes
// while that many stand is not shown, since the newest report already tells
// the user what goes wrong.
class TApplication final : public TComponent {
public:
    static constexpr int MaxStandingReports = 3;

    TApplication();
    ~TApplication() override;

    TForm* MainForm() const { return m_mainForm; }

    // Creates a form owned by the application; the first becomes the main form.
    template<typename F>
    void CreateForm(F*& reference)
    {
        reference = nullptr;
        F& form = CreateComponent<F>();
        if (!m_mainForm)
            SetMainForm(form);
        reference = &form;
    }

    // Shows the main form as `state` asks and runs the event loop until
    // Terminate() is called.
    void Run(StartShowState state);
    void Terminate();

    // Reports a failure once the handler that raised it has returned.
    void HandleException(std::exception_ptr failure);

    // The report for a failure that ends the start; the program then ends.
    static void ShowLastChanceReport(std::exception_ptr failure);

private:
    void SetMainForm(TForm& form);
    void ShowException(std::exception_ptr failure);

    int m_argc = 1;
    std::string m_programName;
    char* m_argv[2] {};
    std::unique_ptr<QApplication> m_qt;
    std::unique_ptr<QWidget> m_applicationWindow;
    TForm* m_mainForm = nullptr;
    bool m_terminated = false;
    int m_queuedReports = 0;
    int m_standingReports = 0;
};

extern TApplication* Application;

#include "app/Application.h"
#include "app/ApplicationShell.h"
#include "components/Dispatch.h"
#include "components/Exception.h"
#include "components/Form.h"
#include "components/Peers.h"
#include "components/win32/Win32Peers.h"

#include <windows.h>

#include <vector>

namespace {

constexpr char ApplicationWindowClass[] = "TApplication";

// The application on Win32: a window without an area of its own (0 x 0) that
// is the program's entry in the task bar, bears the title, and owns the main
// window and every report; and the message loop.
class Win32ApplicationShell final : public ApplicationShell {
public:
    explicit Win32ApplicationShell(TApplication& application)
        : m_application(application)
    {
        RegisterWindowClass(ApplicationWindowClass, &WindowProc);
        const int x = ::GetSystemMetrics(SM_CXSCREEN) / 2;
        const int y = ::GetSystemMetrics(SM_CYSCREEN) / 2;
        m_window = ::CreateWindowExA(0, ApplicationWindowClass, "",
                                     WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, x, y, 0,
                                     0, nullptr, nullptr, ::GetModuleHandleA(nullptr), this);
        if (!m_window)
            throw EOutOfResources("Error creating window");
        KeepApplicationCommands(::GetSystemMenu(m_window, FALSE));
        SetFormOwner(m_window);
        // Minimising the main window minimises the application as a whole.
        SetMinimizeHandler([this](HWND form) {
            if (!m_mainForm || form != WindowOf(*m_mainForm))
                return false;
            Minimize();
            return true;
        });
    }

    ~Win32ApplicationShell() override
    {
        SetMinimizeHandler(nullptr);
        SetFormOwner(nullptr);
        ::DestroyWindow(m_window);
    }

    void SetTitle(const std::string& title) override { ::SetWindowTextA(m_window, title.c_str()); }

    void ShowMainForm(TForm& form) override
    {
        m_mainForm = &form;
        if (form.WindowState() == TWindowState::wsMinimized) {
            // Only the task-bar entry shows, minimised; restoring it shows the
            // main window in its normal state.
            form.SetWindowState(TWindowState::wsNormal);
            ::ShowWindow(m_window, SW_SHOWMINNOACTIVE);
            return;
        }
        ::ShowWindow(m_window, SW_SHOWNA);
        form.Show();
        m_mainFormShown = true;
    }

    void Run() override
    {
        while (!m_application.Terminated()) {
            try {
                MSG message;
                if (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                    if (message.message == WM_QUIT) {
                        m_application.QuitReceived();
                    } else if (!PreTranslateDialogKey(message)) {
                        ::TranslateMessage(&message);
                        ::DispatchMessageA(&message);
                    }
                } else {
                    ::WaitMessage();
                }
            } catch (...) {
                HandleFailure(std::current_exception());
            }
        }
    }

    void Quit() override { ::PostQuitMessage(0); }

    void RunAfterHandler(std::function<void()> action) override
    {
        // A message box runs its own loop, which goes on dispatching timer
        // messages to the handler that is waiting for it: it can stand at once.
        action();
    }

    void ShowFailureReport(const std::string& caption, const std::string& text) override
    {
        if (const HWND capture = ::GetCapture())
            ::SendMessageA(capture, WM_CANCELMODE, 0, 0);
        const HWND active = ::GetActiveWindow();
        const std::vector<HWND> disabled = DisableTopLevelWindows();
        ::MessageBoxA(m_window, text.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP);
        for (const HWND window : disabled)
            if (::IsWindow(window))
                ::EnableWindow(window, TRUE);
        if (active && ::IsWindow(active))
            ::SetActiveWindow(active);
    }

    void ShowLastChanceReport(const std::string& caption, const std::string& text) override
    {
        ::MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    }

private:
    // The task-bar entry's menu (the application window's system menu) offers
    // what the application does: Restore, Minimize and Close, with the line
    // that sets Close apart. A window of no area is not moved, sized or
    // maximised, and nothing else that the system puts there applies.
    static void KeepApplicationCommands(HMENU menu)
    {
        for (int position = ::GetMenuItemCount(menu) - 1; position >= 0; --position) {
            const UINT command = ::GetMenuItemID(menu, position);
            if (command != SC_RESTORE && command != SC_MINIMIZE && command != SC_CLOSE)
                ::DeleteMenu(menu, position, MF_BYPOSITION);
        }
        ::InsertMenuA(menu, SC_CLOSE, MF_BYCOMMAND | MF_SEPARATOR, 0, nullptr);
    }

    // Every top-level window of this thread that is visible and enabled,
    // disabled now and given back afterwards.
    static std::vector<HWND> DisableTopLevelWindows()
    {
        std::vector<HWND> windows;
        ::EnumThreadWindows(
            ::GetCurrentThreadId(),
            [](HWND window, LPARAM found) -> BOOL {
                try {
                    if (::IsWindowVisible(window) && ::IsWindowEnabled(window))
                        reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
                    return TRUE;
                } catch (...) {
                    // No room to note it: what was found so far is disabled.
                    return FALSE;
                }
            },
            reinterpret_cast<LPARAM>(&windows));
        for (const HWND window : windows)
            ::EnableWindow(window, FALSE);
        return windows;
    }

    void Minimize()
    {
        if (m_mainForm)
            m_mainForm->Peer().Hide();
        ::ShowWindow(m_window, SW_MINIMIZE);
    }

    void Restore()
    {
        ::ShowWindow(m_window, SW_RESTORE);
        if (!m_mainForm || m_mainForm->Visible())
            return;
        if (m_mainFormShown) {
            // Hidden, the window kept its place, size and state: it comes back as it was.
            ::ShowWindow(WindowOf(*m_mainForm), SW_SHOW);
            ::SetActiveWindow(WindowOf(*m_mainForm));
        } else {
            // Started minimised: shown now for the first time, in its normal state.
            m_mainForm->Show();
            m_mainFormShown = true;
        }
    }

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* shell = OwnerOfWindow<Win32ApplicationShell>(window, message, lParam);
        if (!shell || !shell->m_window)
            return ::DefWindowProcA(window, message, wParam, lParam);
        return GuardedWindowProc(window, message, wParam, lParam,
                                 [&] { return shell->HandleMessage(message, wParam, lParam); });
    }

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
    {
        switch (message) {
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_ENDSESSION:
            if (wParam)
                m_application.Terminate();
            return 0;
        case WM_CLOSE:
            // Close on the task-bar entry closes the main window.
            if (m_mainForm)
                ::PostMessageA(WindowOf(*m_mainForm), WM_CLOSE, 0, 0);
            return 0;
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
            case SC_MINIMIZE:
                Minimize();
                return 0;
            case SC_RESTORE:
                Restore();
                return 0;
            }
            break;
        }
        return ::DefWindowProcA(m_window, message, wParam, lParam);
    }

    TApplication& m_application;
    HWND m_window = nullptr;
    TForm* m_mainForm = nullptr;
    // False while the main form waits to be shown for the first time, as
    // after a minimised start.
    bool m_mainFormShown = false;
};

}

std::unique_ptr<ApplicationShell> CreateApplicationShell(TApplication& application)
{
    return std::make_unique<Win32ApplicationShell>(application);
}

#include "app/ApplicationShell.h"
#include "components/Dispatch.h"
#include "components/Exception.h"
#include "components/win32/Win32FormPeer.h"
#include "components/win32/WindowClass.h"

#include <windows.h>

#include <vector>

namespace {

constexpr char ApplicationWindowClass[] = "TApplication";

// A window that was active, if it is still there by the time it is wanted.
// The application window stands for the windows that it owns: active while
// the program was minimised into it, it hands the activation on to the
// window that has been shown again since, if any.
class Win32ActiveWindow final : public ActiveWindow {
public:
    Win32ActiveWindow(HWND window, HWND application) : m_window(window), m_application(application) { }

    void Activate() override
    {
        if (!m_window || !::IsWindow(m_window))
            return;
        ::SetActiveWindow(m_window == m_application ? ShownInPlaceOf(m_application) : m_window);
    }

private:
    // The window owned by the application window that takes the input now:
    // the one that was active last, or else any that shows and is enabled.
    static HWND ShownInPlaceOf(HWND application)
    {
        const auto takesInput = [](HWND window) { return ::IsWindowVisible(window) && ::IsWindowEnabled(window); };
        if (const HWND last = ::GetLastActivePopup(application); last != application && takesInput(last))
            return last;
        struct Search {
            HWND owner;
            HWND found;
        } search { application, application };
        ::EnumThreadWindows(
            ::GetCurrentThreadId(),
            [](HWND window, LPARAM data) -> BOOL {
                auto& s = *reinterpret_cast<Search*>(data);
                if (::GetWindow(window, GW_OWNER) != s.owner || !::IsWindowVisible(window)
                    || !::IsWindowEnabled(window))
                    return TRUE;
                s.found = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    HWND m_window;
    HWND m_application;
};

// The application on Win32: a window without an area of its own (0 x 0) that
// is the program's entry in the task bar, bears the title, and owns the main
// window and every report; and the message loop.
class Win32ApplicationShell final : public ApplicationShell {
public:
    explicit Win32ApplicationShell(ApplicationEvents& events)
        : m_events(events)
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
    }

    ~Win32ApplicationShell() override { ::DestroyWindow(m_window); }

    void SetTitle(const std::string& title) override { ::SetWindowTextA(m_window, title.c_str()); }

    // The application window owns the main window, so that the two show as
    // one entry in the task bar and minimise as one.
    void AdoptMainForm(FormPeer& mainForm) override
    {
        ::SetWindowLongPtrA(WindowOf(mainForm), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(m_window));
    }

    void ShowApplication() override { ::ShowWindow(m_window, SW_SHOWNA); }

    void MinimizeApplication(FormPeer& mainForm) override
    {
        mainForm.Hide();
        // At the start nothing of the program has been active yet, and
        // nothing is to be activated now either.
        ::ShowWindow(m_window, ::IsWindowVisible(m_window) ? SW_MINIMIZE : SW_SHOWMINNOACTIVE);
    }

    void RestoreApplication() override { ::ShowWindow(m_window, SW_RESTORE); }

    void Run() override
    {
        while (!m_quitting) {
            try {
                MSG message;
                if (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                    if (message.message == WM_QUIT) {
                        m_quitting = true;
                        m_events.QuitReceived();
                    } else if (!Win32FormPeer::PreTranslateDialogKey(message)) {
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

    void Quit() override
    {
        // The loop ends at the end of its pass; the quit message ends the
        // loops of the reports that stand.
        m_quitting = true;
        ::PostQuitMessage(0);
    }

    void RunAfterHandler(std::function<void()> action) override
    {
        // A message box runs its own loop, which goes on dispatching timer
        // messages to the handler that is waiting for it: it can stand at once.
        action();
    }

    void CancelMouseCapture() override
    {
        if (const HWND capture = ::GetCapture())
            ::SendMessageA(capture, WM_CANCELMODE, 0, 0);
    }

    std::unique_ptr<ActiveWindow> ActiveWindowNow() override
    {
        return std::make_unique<Win32ActiveWindow>(::GetActiveWindow(), m_window);
    }

    // The application window owns every report, whichever form failed.
    void ShowFailureReport(const std::string& caption, const std::string& text, FormPeer* mainForm,
                           std::function<void()> dismissed) override
    {
        std::vector<HWND> disabled = DisableTopLevelWindows();
        // Hidden while the program is minimised, the main window is disabled
        // all the same: a restore shows it while the report still stands.
        if (mainForm) {
            const HWND main = WindowOf(*mainForm);
            if (main && !::IsWindowVisible(main) && ::IsWindowEnabled(main)) {
                ::EnableWindow(main, FALSE);
                disabled.push_back(main);
            }
        }
        ++m_reportsStanding;
        ::MessageBoxA(m_window, text.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP);
        --m_reportsStanding;
        for (const HWND window : disabled)
            if (::IsWindow(window))
                ::EnableWindow(window, TRUE);
        dismissed();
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
        case WM_ENABLE:
            // A message box enables its owner when it closes, whether it had
            // disabled it or not; while older reports still stand, the
            // application window stays disabled with the rest of the program.
            if (wParam && m_reportsStanding > 1)
                ::EnableWindow(m_window, FALSE);
            return 0;
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_ENDSESSION:
            if (wParam)
                m_events.SessionEnding();
            return 0;
        case WM_CLOSE:
            m_events.CloseRequested();
            return 0;
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
            case SC_CLOSE:
                // The system's own handling would close the window by
                // sending it WM_CLOSE, but it ignores every command to a
                // disabled window, and a report disables this one while it
                // stands. Closing the program must work then too.
                m_events.CloseRequested();
                return 0;
            case SC_MINIMIZE:
                m_events.MinimizeRequested();
                return 0;
            case SC_RESTORE:
                m_events.RestoreRequested();
                return 0;
            }
            break;
        }
        return ::DefWindowProcA(m_window, message, wParam, lParam);
    }

    ApplicationEvents& m_events;
    HWND m_window = nullptr;
    bool m_quitting = false;
    // The reports whose message boxes are open, nested in one another.
    int m_reportsStanding = 0;
};

}

std::unique_ptr<ApplicationShell> CreateApplicationShell(ApplicationEvents& events)
{
    return std::make_unique<Win32ApplicationShell>(events);
}

// The application window of the real Win32 shell, read in the process that
// owns it: this program links the Win32 backend and runs flagwatch's own
// application and main form, as main.cpp does. (Wine lets no other process
// read a window's menus: GetSystemMenu on another process's window gives
// NULL there.)
#include "Unit1.h"
#include "Win32Driver.h"
#include "app/Application.h"
#include "components/win32/Win32FormPeer.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// A menu's items in their order: each command's id, 0 for a separator, and
// -1 for a submenu.
std::vector<int> ItemsOf(HMENU menu)
{
    std::vector<int> items;
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        MENUITEMINFOA info {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU;
        if (!::GetMenuItemInfoA(menu, i, TRUE, &info))
            items.push_back(-2);
        else if (info.fType & MFT_SEPARATOR)
            items.push_back(0);
        else if (info.hSubMenu)
            items.push_back(-1);
        else
            items.push_back(static_cast<int>(info.wID));
    }
    return items;
}

class ApplicationWindow : public ::testing::Test {
protected:
    // flagwatch's application and main form, in a folder whose Name.dat holds 1.
    void SetUp() override
    {
        WriteFile("Name.dat", "1");
        m_application.CreateForm(Form1);
        ASSERT_NE(Form1, nullptr);
        m_main = WindowOf(Form1->Peer());
        m_window = ::GetWindow(m_main, GW_OWNER);
        ASSERT_NE(m_window, nullptr);
    }

    ScopedWorkingDirectory m_folder;
    TApplication m_application;
    HWND m_main = nullptr;
    HWND m_window = nullptr;
};

TEST_F(ApplicationWindow, ItsMenuHoldsRestoreMinimizeAndClose)
{
    char className[64] {};
    ::GetClassNameA(m_window, className, sizeof className);
    ASSERT_STREQ(className, "TApplication");
    // The line that sets Close apart, as in every window menu, and nothing else.
    EXPECT_EQ(ItemsOf(::GetSystemMenu(m_window, FALSE)), (std::vector<int> { SC_RESTORE, SC_MINIMIZE, 0, SC_CLOSE }));
    // The main window keeps the whole window menu of its own.
    const std::vector<int> main = ItemsOf(::GetSystemMenu(m_main, FALSE));
    for (const int command : { SC_MOVE, SC_SIZE, SC_MAXIMIZE })
        EXPECT_NE(std::find(main.begin(), main.end(), command), main.end()) << command;
}

// Each command of the menu, by the id that choosing it sends, while the
// application's own loop runs: Minimize hides the main window into the
// task-bar entry, Restore brings it back, Close closes the main window and
// so ends the application.
TEST_F(ApplicationWindow, EachOfItsCommandsDoesWhatItDid)
{
    const std::vector<int> items = ItemsOf(::GetSystemMenu(m_window, FALSE));
    ASSERT_EQ(items.size(), 4u);
    const WPARAM restore = items[0];
    const WPARAM minimize = items[1];
    const WPARAM close = items[3];

    std::atomic<bool> shown { false }, minimized { false }, restored { false }, activeAgain { false };
    std::atomic<bool> running { true }, closeIgnored { false };
    const DWORD loopThread = ::GetCurrentThreadId();
    std::thread user([&] {
        shown = WaitFor([&] { return ::IsWindowVisible(m_main) && !::IsIconic(m_window); }, 5s);
        ::PostMessageA(m_window, WM_SYSCOMMAND, minimize, 0);
        minimized = WaitFor([&] { return ::IsIconic(m_window) && !::IsWindowVisible(m_main); }, 5s);
        ::PostMessageA(m_window, WM_SYSCOMMAND, restore, 0);
        restored = WaitFor([&] { return !::IsIconic(m_window) && ::IsWindowVisible(m_main); }, 5s);
        activeAgain = WaitFor([&] {
            GUITHREADINFO info {};
            info.cbSize = sizeof info;
            return ::GetGUIThreadInfo(::GetWindowThreadProcessId(m_main, nullptr), &info) && info.hwndActive == m_main;
        }, 5s);
        ::PostMessageA(m_window, WM_SYSCOMMAND, close, 0);
        // Should Close not end the loop, the test ends it otherwise, and fails.
        if (!WaitFor([&] { return !running; }, 5s)) {
            closeIgnored = true;
            ::PostThreadMessageA(loopThread, WM_QUIT, 0, 0);
        }
    });
    // Returns once the main window is closed.
    m_application.Run(StartShowState::Default);
    running = false;
    user.join();

    EXPECT_TRUE(shown);
    EXPECT_TRUE(minimized) << "Minimize did not minimise the application";
    EXPECT_TRUE(restored) << "Restore did not bring the main window back";
    EXPECT_TRUE(activeAgain) << "the main window did not become active again";
    EXPECT_FALSE(closeIgnored) << "Close did not close the main window";
}

}

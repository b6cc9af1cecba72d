// flagwatch.exe as a user meets it, seen from the Win32 side: its windows,
// its buttons following the flag file, the keys that move the focus, its
// reports, its titles, its show states and its ways to end.
#include "Win32Driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <regex>
#include <mutex>
#include <thread>

namespace {

constexpr auto TickLimit = 5s;

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

bool Enabled(HWND window) { return ::IsWindowEnabled(window); }

// The window of flagwatch's thread that has the keyboard focus, and the
// active one.
GUITHREADINFO ThreadState(const Flagwatch& fw)
{
    GUITHREADINFO info {};
    info.cbSize = sizeof info;
    ::GetGUIThreadInfo(fw.ThreadId(), &info);
    return info;
}

bool IsDefaultButton(HWND button)
{
    return (::GetWindowLongPtrA(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

// A key pressed and released on the keyboard, with modifiers held around it.
void Press(WORD key, std::initializer_list<WORD> held = {})
{
    std::vector<INPUT> inputs;
    auto add = [&](WORD k, DWORD flags) {
        INPUT input {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = k;
        input.ki.dwFlags = flags;
        inputs.push_back(input);
    };
    for (WORD h : held)
        add(h, 0);
    add(key, 0);
    add(key, KEYEVENTF_KEYUP);
    for (WORD h : held)
        add(h, KEYEVENTF_KEYUP);
    ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// A click of the left mouse button in the middle of `window`, as the user
// makes it: the pointer moves there first.
void Click(HWND window)
{
    const RECT rect = Describe(window).rect;
    ::SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    INPUT inputs[2] {};
    inputs[0].type = inputs[1].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(2, inputs, sizeof(INPUT));
}

// The pixels of a `width` x `height` area of `source` at (x, y), as 0xRRGGBB.
std::vector<std::uint32_t> PixelsOf(HDC source, int x, int y, int width, int height)
{
    const HDC screen = ::GetDC(nullptr);
    const HDC memory = ::CreateCompatibleDC(screen);
    const HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    const HGDIOBJ previous = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, source ? source : screen, x, y, SRCCOPY);
    ::SelectObject(memory, previous);
    std::vector<std::uint32_t> pixels = BitmapPixels(memory, bitmap, width, height);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return pixels;
}

// `icon` drawn at `width` x `height` on a plain `background`.
std::vector<std::uint32_t> IconOn(HICON icon, COLORREF background, int width, int height)
{
    const HDC screen = ::GetDC(nullptr);
    const HDC memory = ::CreateCompatibleDC(screen);
    const HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    const HGDIOBJ previous = ::SelectObject(memory, bitmap);
    const HBRUSH brush = ::CreateSolidBrush(background);
    const RECT all { 0, 0, width, height };
    ::FillRect(memory, &all, brush);
    ::DrawIconEx(memory, 0, 0, icon, width, height, 0, nullptr, DI_NORMAL);
    std::vector<std::uint32_t> pixels = PixelsOf(memory, 0, 0, width, height);
    ::DeleteObject(brush);
    ::SelectObject(memory, previous);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return pixels;
}

// Which of the system's message-box icons the icon control shows on the
// screen: "stop", "warning", "information" or "question", or "" for none.
// An icon is an object of the process that loaded it, so each is loaded here
// and drawn as the control draws it, and the pixels that it covers whatever
// lies below (the same on black and on white) are compared with the screen's.
std::string SystemIconShownBy(HWND control)
{
    const RECT rect = Describe(control).rect;
    const int width = Width(rect);
    const int height = Height(rect);
    if (width <= 0 || height <= 0)
        return "";
    const std::vector<std::uint32_t> shown = PixelsOf(nullptr, rect.left, rect.top, width, height);
    for (const auto& [name, id] :
         { std::pair { "stop", IDI_HAND }, std::pair { "warning", IDI_EXCLAMATION },
           std::pair { "information", IDI_ASTERISK }, std::pair { "question", IDI_QUESTION } }) {
        const HICON icon = ::LoadIconA(nullptr, id);
        const std::vector<std::uint32_t> onBlack = IconOn(icon, RGB(0, 0, 0), width, height);
        const std::vector<std::uint32_t> onWhite = IconOn(icon, RGB(255, 255, 255), width, height);
        std::size_t covered = 0;
        std::size_t same = 0;
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (onBlack[i] == onWhite[i]) {
                ++covered;
                same += shown[i] == onBlack[i];
            }
        if (covered > shown.size() / 4 && same == covered)
            return name;
    }
    return "";
}

// Sends the session's end to every top-level window of the program, as the
// system does at log-off; `ending` is false where another program refused it
// and the system cancels it. True when every window agreed.
bool EndSession(const Flagwatch& fw, bool ending = true)
{
    bool agreed = true;
    const std::vector<HWND> windows = TopLevelWindowsOf(fw.ProcessId());
    for (HWND window : windows) {
        DWORD_PTR answer = 0;
        ::SendMessageTimeoutA(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000, &answer);
        agreed = agreed && answer != 0;
    }
    for (HWND window : windows)
        ::PostMessageA(window, WM_ENDSESSION, ending, ENDSESSION_LOGOFF);
    return agreed;
}

TEST(MainWindow, IsPlacedAsDescribed)
{
    Flagwatch fw;
    ASSERT_TRUE(fw.Started());
    const HWND main = fw.MainWindow();
    ASSERT_NE(main, nullptr);
    const WindowInfo window = Describe(main);
    EXPECT_EQ(window.className, "TForm1");
    EXPECT_EQ(window.text, "Form1");
    EXPECT_EQ(window.rect.left, 86);
    EXPECT_EQ(window.rect.top, 201);
    EXPECT_EQ(Width(window.rect), 696);
    EXPECT_EQ(Height(window.rect), 480);
    EXPECT_EQ(::GetWindow(main, GW_OWNER), fw.ApplicationWindow());
    // The title: the program file's name, "flagwatch.exe", without its extension.
    EXPECT_EQ(Describe(fw.ApplicationWindow()).text, "flagwatch");

    for (const auto& [caption, top] : { std::pair { "1", 80 }, std::pair { "0", 128 } }) {
        const HWND button = fw.Button(caption);
        ASSERT_NE(button, nullptr) << caption;
        const RECT place = PlaceInParent(button);
        EXPECT_EQ(place.left, 312) << caption;
        EXPECT_EQ(place.top, top) << caption;
        EXPECT_EQ(Width(place), 75) << caption;
        EXPECT_EQ(Height(place), 25) << caption;
    }
}

TEST(MainWindow, ButtonsFollowTheFlag)
{
    Flagwatch fw({ .flag = "1" });
    const HWND one = fw.Button("1");
    const HWND zero = fw.Button("0");
    ASSERT_TRUE(one && zero);
    EXPECT_TRUE(WaitFor([&] { return Enabled(one) && !Enabled(zero); }, TickLimit));

    fw.WriteFlag("0\r\n");
    EXPECT_TRUE(WaitFor([&] { return !Enabled(one) && Enabled(zero); }, TickLimit));

    // A byte that is neither leaves them, tick after tick.
    fw.WriteFlag("x1");
    ::Sleep(2500);
    EXPECT_TRUE(!Enabled(one) && Enabled(zero));
    fw.WriteFlag("");
    ::Sleep(2500);
    EXPECT_TRUE(!Enabled(one) && Enabled(zero));
    EXPECT_TRUE(fw.Reports().empty());

    fw.WriteFlag("1");
    EXPECT_TRUE(WaitFor([&] { return Enabled(one) && !Enabled(zero); }, TickLimit));
}

struct ScrollCase {
    const char* name;
    int width;
    int height;
    bool horizontal;
    bool vertical;
};

class ScrollBars : public ::testing::TestWithParam<ScrollCase> { };

TEST_P(ScrollBars, FollowTheClientSize)
{
    const ScrollCase& c = GetParam();
    Flagwatch fw;
    const HWND main = fw.MainWindow();
    ASSERT_NE(main, nullptr);
    const auto bars = [&] {
        const LONG_PTR style = ::GetWindowLongPtrA(main, GWL_STYLE);
        return std::pair { (style & WS_HSCROLL) != 0, (style & WS_VSCROLL) != 0 };
    };
    EXPECT_EQ(bars(), std::pair(false, false));
    const auto client = [&] {
        RECT rect {};
        ::GetClientRect(main, &rect);
        return rect;
    };
    // The rows give the client area; the window is that and its frame.
    const int frameWidth = Width(Describe(main).rect) - Width(client());
    const int frameHeight = Height(Describe(main).rect) - Height(client());

    ::SetWindowPos(main, nullptr, 0, 0, c.width + frameWidth, c.height + frameHeight,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(WaitFor([&] { return bars() == std::pair(c.horizontal, c.vertical); }, 2s))
        << "client area " << Width(client()) << " x " << Height(client()) << " with the bars that show";
    // The buttons scroll with the client area, and come back with it.
    if (c.horizontal) {
        ::SendMessageA(main, WM_HSCROLL, SB_BOTTOM, 0);
        EXPECT_LT(PlaceInParent(fw.Button("1")).left, 312);
    }

    ::SetWindowPos(main, nullptr, 0, 0, 696, 480, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(WaitFor([&] { return bars() == std::pair(false, false); }, 2s));
    EXPECT_EQ(PlaceInParent(fw.Button("1")).left, 312);
}

// The buttons reach 387 x 153 into the client area: a client area of just
// that size shows them whole, one pixel less does not.
INSTANTIATE_TEST_SUITE_P(Sizes, ScrollBars,
                         ::testing::Values(ScrollCase { "narrow", 300, 400, true, false },
                                           ScrollCase { "low", 600, 120, false, true },
                                           ScrollCase { "small", 200, 100, true, true },
                                           ScrollCase { "just_fits", 387, 153, false, false },
                                           ScrollCase { "one_pixel_too_narrow", 386, 400, true, false },
                                           ScrollCase { "one_pixel_too_low", 600, 152, false, true }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Keyboard, TheFocusFollowsTheRules)
{
    // A flag that is neither leaves both buttons enabled to begin with.
    Flagwatch fw({ .flag = "x" });
    const HWND main = fw.MainWindow();
    const HWND one = fw.Button("1");
    const HWND zero = fw.Button("0");
    ASSERT_TRUE(main && one && zero);
    ::SetForegroundWindow(main);
    ASSERT_TRUE(WaitFor([&] { return ThreadState(fw).hwndActive == main; }, TickLimit));
    // The first activation focuses the first button, drawn as the default one.
    EXPECT_TRUE(WaitFor([&] { return ThreadState(fw).hwndFocus == one; }, TickLimit));
    EXPECT_TRUE(IsDefaultButton(one));

    // Tab with Ctrl held is not the form's: the focus stays, either way.
    for (const auto& held : { std::initializer_list<WORD> { VK_CONTROL }, { VK_CONTROL, VK_SHIFT } }) {
        Press(VK_TAB, held);
        ::Sleep(300);
        EXPECT_EQ(ThreadState(fw).hwndFocus, one) << "Ctrl" << (held.size() > 1 ? "+Shift" : "") << "+Tab";
    }
    // Tab alone moves it on, and the default frame with it, and Shift+Tab back.
    Press(VK_TAB);
    EXPECT_TRUE(WaitFor([&] { return ThreadState(fw).hwndFocus == zero; }, 2s));
    EXPECT_TRUE(IsDefaultButton(zero) && !IsDefaultButton(one));
    Press(VK_TAB, { VK_SHIFT });
    EXPECT_TRUE(WaitFor([&] { return ThreadState(fw).hwndFocus == one; }, 2s));

    // A "0" disables the focused button: the focus goes to the window itself.
    fw.WriteFlag("0");
    ASSERT_TRUE(WaitFor([&] { return !Enabled(one); }, TickLimit));
    EXPECT_EQ(ThreadState(fw).hwndFocus, main);
    EXPECT_FALSE(IsDefaultButton(one) || IsDefaultButton(zero));

    // The arrows do nothing from the window; Tab finds the enabled button.
    Press(VK_RIGHT);
    ::Sleep(300);
    EXPECT_EQ(ThreadState(fw).hwndFocus, main);
    Press(VK_TAB);
    EXPECT_TRUE(WaitFor([&] { return ThreadState(fw).hwndFocus == zero; }, 2s));
    EXPECT_TRUE(IsDefaultButton(zero));

    // With one button enabled, the arrows and Tab stay on it.
    Press(VK_DOWN);
    Press(VK_TAB, { VK_SHIFT });
    ::Sleep(300);
    EXPECT_EQ(ThreadState(fw).hwndFocus, zero);

    // "1" enables Button1 first and disables the focused Button2 second.
    fw.WriteFlag("1");
    ASSERT_TRUE(WaitFor([&] { return !Enabled(zero); }, TickLimit));
    EXPECT_EQ(ThreadState(fw).hwndFocus, main);
    Press(VK_TAB, { VK_SHIFT });
    EXPECT_TRUE(WaitFor([&] { return ThreadState(fw).hwndFocus == one; }, 2s));
}

TEST(Mouse, AClickedButtonBecomesTheFormsActiveControl)
{
    Flagwatch fw({ .flag = "x" });
    const HWND main = fw.MainWindow();
    const HWND one = fw.Button("1");
    const HWND zero = fw.Button("0");
    ASSERT_TRUE(main && one && zero);
    ::SetForegroundWindow(main);
    ASSERT_TRUE(WaitFor([&] { return ThreadState(fw).hwndFocus == one; }, TickLimit));

    Click(zero);
    EXPECT_TRUE(WaitFor([&] { return ThreadState(fw).hwndFocus == zero; }, 2s));
    EXPECT_TRUE(WaitFor([&] { return IsDefaultButton(zero) && !IsDefaultButton(one); }, 2s))
        << "the default frame follows the click";

    // The flag then disables the clicked button: the focus goes to the window.
    fw.WriteFlag("1");
    ASSERT_TRUE(WaitFor([&] { return !Enabled(zero); }, TickLimit));
    EXPECT_EQ(ThreadState(fw).hwndFocus, main);
    EXPECT_FALSE(IsDefaultButton(one) || IsDefaultButton(zero));
}

TEST(Reports, AMissingFileIsReportedWhileTheWindowWaits)
{
    Flagwatch fw({ .flag = std::nullopt });
    const HWND main = fw.MainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(WaitFor([&] { return !fw.Reports().empty(); }, TickLimit));
    const HWND report = fw.Reports().front();
    EXPECT_EQ(Describe(report).text, "flagwatch");
    EXPECT_EQ(Flagwatch::ReportText(report), "File not found.");
    // The box is found once it is shown, and it paints after that.
    std::string icon;
    WaitFor([&] { return !(icon = SystemIconShownBy(Flagwatch::ReportIcon(report))).empty(); }, TickLimit);
    EXPECT_EQ(icon, "stop");
    EXPECT_EQ(::GetWindow(report, GW_OWNER), fw.ApplicationWindow());
    EXPECT_FALSE(Enabled(main));
    EXPECT_FALSE(Enabled(fw.ApplicationWindow()));

    // The file appears while the report stands: the ticks go on.
    fw.WriteFlag("0");
    EXPECT_TRUE(WaitFor([&] { return !Enabled(fw.Button("1")) && Enabled(fw.Button("0")); }, TickLimit));

    Flagwatch::Answer(report);
    EXPECT_TRUE(WaitFor([&] { return fw.Reports().empty(); }, TickLimit));
    EXPECT_TRUE(WaitFor([&] { return Enabled(main) && ThreadState(fw).hwndActive == main; }, TickLimit));
    EXPECT_TRUE(Enabled(fw.ApplicationWindow()));
}

TEST(Reports, StackUpToTheBound)
{
    Flagwatch fw({ .flag = std::nullopt });
    const HWND main = fw.MainWindow();
    ASSERT_NE(main, nullptr);
    const HWND application = fw.ApplicationWindow();
    ASSERT_TRUE(WaitFor([&] { return fw.Reports().size() == 3; }, 4 * TickLimit));
    // Ticks go on, and the bound holds.
    ::Sleep(3000);
    std::vector<HWND> reports = fw.Reports();
    ASSERT_EQ(reports.size(), 3u);
    for (HWND report : reports)
        EXPECT_EQ(Flagwatch::ReportText(report), "File not found.");
    // The ticks go on under them: a flag that appears now is shown now.
    fw.WriteFlag("0");
    EXPECT_TRUE(WaitFor([&] { return !Enabled(fw.Button("1")) && Enabled(fw.Button("0")); }, TickLimit));
    EXPECT_EQ(fw.Reports().size(), 3u);
    // Only the newest takes input; answering it brings back the one below,
    // and nothing else takes input until the last is answered: not the
    // main window, not the task-bar entry's, not an older report.
    EXPECT_TRUE(Enabled(reports[0]));
    EXPECT_FALSE(Enabled(reports[1]));
    for (std::size_t answered = 0; answered < reports.size(); ++answered) {
        Flagwatch::Answer(reports[answered]);
        const std::vector<HWND> left(reports.begin() + answered + 1, reports.end());
        ASSERT_TRUE(WaitFor([&] { return fw.Reports() == left && (left.empty() || Enabled(left.front())); },
                            TickLimit))
            << "after answering " << answered + 1;
        // The windows come back once the last box has returned; until then
        // they stay disabled.
        if (left.empty()) {
            EXPECT_TRUE(WaitFor([&] { return Enabled(main) && Enabled(application); }, TickLimit))
                << "the main window and the task-bar entry's window, none left";
        } else {
            ::Sleep(300);
            EXPECT_FALSE(Enabled(main)) << "the main window, " << left.size() << " left";
            EXPECT_FALSE(Enabled(application)) << "the task-bar entry's window, " << left.size() << " left";
        }
        for (std::size_t older = 1; older < left.size(); ++older)
            EXPECT_FALSE(Enabled(left[older])) << "report " << older << " under the newest";
        EXPECT_TRUE(WaitFor([&] { return ThreadState(fw).hwndActive == (left.empty() ? main : left.front()); },
                            TickLimit))
            << left.size() << " left";
    }
}

struct TitleCase {
    const char* name;
    const char* startedAs;
    const char* title;
};

class Titles : public ::testing::TestWithParam<TitleCase> { };

TEST_P(Titles, ComeFromTheProgramFile)
{
    Flagwatch fw({ .startedAs = GetParam().startedAs, .flag = std::nullopt });
    ASSERT_NE(fw.MainWindow(), nullptr);
    EXPECT_EQ(Describe(fw.MainWindow()).text, "Form1");
    EXPECT_EQ(Describe(fw.ApplicationWindow()).text, GetParam().title);
    ASSERT_TRUE(WaitFor([&] { return !fw.Reports().empty(); }, TickLimit));
    EXPECT_EQ(Describe(fw.Reports().front()).text, GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(Names, Titles,
                         ::testing::Values(TitleCase { "capitals", "WATCHER.EXE", "Watcher" },
                                           TitleCase { "two_dots", "Flag.Watch.exe", "Flag" },
                                           // In the ANSI code page, as the file names are.
                                           TitleCase { "non_ASCII", "\xC4RGER.EXE", "\xC4rger" }),
                         [](const auto& info) { return std::string(info.param.name); });

enum class End { CloseMainWindow, CloseTaskBarEntry, CloseTaskBarWindow, EndSession, CancelledEndSessionThenClose };

// A person acts about once a second.
constexpr auto UserPace = 1s;
// The close ends the program at once; the limit leaves room for a loaded
// machine.
constexpr auto CloseLimit = 1s;

struct EndCase {
    const char* name;
    End how;
    int reports;
};

class Ending : public ::testing::TestWithParam<EndCase> { };

TEST_P(Ending, EndsWithExitCodeZero)
{
    const EndCase& c = GetParam();
    Flagwatch fw({ .flag = c.reports ? std::nullopt : std::optional<std::string>("1") });
    const HWND main = fw.MainWindow();
    ASSERT_NE(main, nullptr);
    if (c.reports)
        ASSERT_TRUE(WaitFor([&] { return fw.Reports().size() == std::size_t(c.reports); }, c.reports * TickLimit));
    else
        ASSERT_TRUE(WaitFor([&] { return !Enabled(fw.Button("0")); }, TickLimit));
    // The person takes a moment to act, while reports keep coming.
    if (c.reports)
        ::Sleep(static_cast<DWORD>(std::chrono::milliseconds(UserPace).count()));

    const auto closed = std::chrono::steady_clock::now();
    switch (c.how) {
    case End::CloseMainWindow:
        ::PostMessageA(main, WM_CLOSE, 0, 0);
        break;
    case End::CloseTaskBarEntry:
        // As the shell posts the entry's Close.
        ::PostMessageA(fw.ApplicationWindow(), WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case End::CloseTaskBarWindow:
        ::PostMessageA(fw.ApplicationWindow(), WM_CLOSE, 0, 0);
        break;
    case End::EndSession:
        EXPECT_TRUE(EndSession(fw)) << "the program refused to end the session";
        break;
    case End::CancelledEndSessionThenClose:
        // Another program refused, and the session goes on: so does this one.
        EXPECT_TRUE(EndSession(fw, false)) << "the program refused to end the session";
        EXPECT_EQ(fw.WaitExit(2s), std::nullopt) << "a cancelled end of the session ended the program";
        fw.WriteFlag("0");
        EXPECT_TRUE(WaitFor([&] { return Enabled(fw.Button("0")); }, TickLimit)) << "the ticks go on";
        ::PostMessageA(main, WM_CLOSE, 0, 0);
        break;
    }
    EXPECT_EQ(fw.WaitExit(c.reports ? CloseLimit : 10s), std::optional<DWORD>(0))
        << "on the first try, " << c.reports << " report(s) standing; " << fw.State();
    if (c.reports)
        std::printf("timing: %s: %lld ms from the close to the end\n", c.name,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - closed)
                                               .count()));
}

INSTANTIATE_TEST_SUITE_P(Ways, Ending,
                         ::testing::Values(EndCase { "close", End::CloseMainWindow, 0 },
                                           EndCase { "close_while_reports_stand", End::CloseMainWindow, 2 },
                                           EndCase { "close_on_the_task_bar_entry", End::CloseTaskBarEntry, 0 },
                                           // No Name.dat: a report every second, up to the bound.
                                           EndCase { "close_on_the_task_bar_entry_while_reports_stand",
                                                     End::CloseTaskBarEntry, 3 },
                                           EndCase { "close_to_the_task_bar_window_while_reports_stand",
                                                     End::CloseTaskBarWindow, 3 },
                                           EndCase { "close_while_three_reports_stand", End::CloseMainWindow, 3 },
                                           EndCase { "end_of_session", End::EndSession, 0 },
                                           EndCase { "end_of_session_while_a_report_stands", End::EndSession, 1 },
                                           EndCase { "end_of_session_cancelled",
                                                     End::CancelledEndSessionThenClose, 0 }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShowStates, MaximizedStart)
{
    Flagwatch fw({ .flag = std::nullopt, .showWindow = SW_SHOWMAXIMIZED });
    const HWND main = fw.MainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(WaitFor([&] { return ::IsZoomed(main) && ::IsWindowVisible(main); }, TickLimit));
    EXPECT_TRUE(WaitFor([&] { return !fw.Reports().empty(); }, TickLimit)) << "ticks run from the start";
}

TEST(ShowStates, MinimizedStartShowsOnlyTheTaskBarEntry)
{
    Flagwatch fw({ .flag = "0", .showWindow = SW_SHOWMINNOACTIVE });
    const HWND main = fw.MainWindow();
    ASSERT_NE(main, nullptr);
    const HWND application = fw.ApplicationWindow();
    EXPECT_TRUE(WaitFor([&] { return ::IsIconic(application); }, TickLimit));
    EXPECT_FALSE(::IsWindowVisible(main));
    // Ticks run from the start.
    EXPECT_TRUE(WaitFor([&] { return !Enabled(fw.Button("1")); }, TickLimit));

    ::SendMessageA(application, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(WaitFor([&] { return ::IsWindowVisible(main) && !::IsIconic(application); }, TickLimit));
    EXPECT_FALSE(::IsZoomed(main) || ::IsIconic(main));
    const RECT rect = Describe(main).rect;
    EXPECT_EQ(rect.left, 86);
    EXPECT_EQ(Width(rect), 696);
}

TEST(ShowStates, MinimizedStartReportsFailuresFromTheStart)
{
    Flagwatch fw({ .flag = std::nullopt, .showWindow = SW_SHOWMINNOACTIVE });
    ASSERT_NE(fw.MainWindow(), nullptr);
    EXPECT_TRUE(WaitFor([&] { return !fw.Reports().empty(); }, TickLimit));
    EXPECT_EQ(Flagwatch::ReportText(fw.Reports().front()), "File not found.");
}

// A window of another program, the one that the user works in: this test
// program's own, on a thread of its own that answers its messages.
class AnotherProgramsWindow {
public:
    AnotherProgramsWindow()
    {
        HANDLE made = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
        m_thread = std::thread([this, made] {
            WNDCLASSA windowClass {};
            windowClass.lpfnWndProc = &AnotherProgramsWindow::WindowProc;
            windowClass.hInstance = ::GetModuleHandleA(nullptr);
            windowClass.lpszClassName = "FlagwatchTestOtherProgram";
            windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
            ::RegisterClassA(&windowClass);
            m_window = ::CreateWindowExA(0, windowClass.lpszClassName, "another program", WS_OVERLAPPEDWINDOW, 820, 40,
                                         300, 200, nullptr, nullptr, windowClass.hInstance, nullptr);
            m_threadId = ::GetCurrentThreadId();
            ::SetEvent(made);
            MSG message;
            while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
                ::TranslateMessage(&message);
                ::DispatchMessageA(&message);
            }
            ::DestroyWindow(m_window);
        });
        ::WaitForSingleObject(made, INFINITE);
        ::CloseHandle(made);
    }

    ~AnotherProgramsWindow()
    {
        ::PostThreadMessageA(m_threadId, WM_QUIT, 0, 0);
        m_thread.join();
    }

    AnotherProgramsWindow(const AnotherProgramsWindow&) = delete;
    AnotherProgramsWindow& operator=(const AnotherProgramsWindow&) = delete;

    HWND Handle() const { return m_window; }

    // Shown and made the active window, as the user's click on it would.
    bool Activate()
    {
        ::ShowWindow(m_window, SW_SHOW);
        ::SetForegroundWindow(m_window);
        return WaitFor([&] { return ::GetForegroundWindow() == m_window; }, 5s);
    }

    // The activation messages that the window got, in their order, each
    // with whether it was activated (1, 2) or deactivated (0).
    std::vector<std::string> Activations()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Log();
    }
    void ForgetActivations()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Log().clear();
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::string>& Log()
    {
        static std::vector<std::string> log;
        return log;
    }
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        const char* name = nullptr;
        switch (message) {
        case WM_ACTIVATE: name = "WM_ACTIVATE"; break;
        case WM_ACTIVATEAPP: name = "WM_ACTIVATEAPP"; break;
        case WM_NCACTIVATE: name = "WM_NCACTIVATE"; break;
        }
        if (name) {
            std::lock_guard<std::mutex> lock(Mutex());
            Log().push_back(std::string(name) + "(" + std::to_string(LOWORD(wParam)) + ")");
        }
        return ::DefWindowProcA(window, message, wParam, lParam);
    }

    std::thread m_thread;
    HWND m_window = nullptr;
    DWORD m_threadId = 0;
};

// The window that has the activation of the whole desktop, and whose it is.
std::string DescribeForeground(const Flagwatch& fw)
{
    const HWND foreground = ::GetForegroundWindow();
    DWORD process = 0;
    ::GetWindowThreadProcessId(foreground, &process);
    const WindowInfo info = Describe(foreground);
    return "the active window is \"" + info.text + "\" of class " + info.className
        + (process == fw.ProcessId() ? ", flagwatch's" : ", not flagwatch's");
}

// Started minimised, flagwatch shows only its task-bar entry and leaves the
// activation with the window that the user works in.
TEST(Activation, AMinimizedStartLeavesItWhereTheUserIs)
{
    AnotherProgramsWindow other;
    ASSERT_TRUE(other.Activate());
    other.ForgetActivations();
    Flagwatch fw({ .flag = "0", .showWindow = SW_SHOWMINNOACTIVE });
    ASSERT_NE(fw.MainWindow(), nullptr) << fw.State();
    const HWND application = fw.ApplicationWindow();
    ASSERT_TRUE(WaitFor([&] { return ::IsIconic(application) && !Enabled(fw.Button("1")); }, TickLimit));
    // Long enough for an activation that was to come to have come.
    ::Sleep(1000);
    EXPECT_EQ(::GetForegroundWindow(), other.Handle()) << DescribeForeground(fw);
    EXPECT_EQ(ThreadState(fw).hwndActive, nullptr) << "a window of flagwatch's is active";
    // Not even for a moment was the other window deactivated.
    for (const std::string& message : other.Activations())
        EXPECT_EQ(message.find("(0)"), std::string::npos) << "the other window got " << message;
}

struct RestoreCase {
    const char* name;
    std::optional<WORD> started;
    UINT beforeMinimizing; // the window command the user gave first
    bool zoomed;           // how it must come back
    bool reportWhileMinimized = false;
};

class MinimizingAndRestoring : public ::testing::TestWithParam<RestoreCase> { };

TEST_P(MinimizingAndRestoring, BringsTheMainWindowBackAsItWas)
{
    const RestoreCase& c = GetParam();
    Flagwatch fw({ .showWindow = c.started });
    const HWND main = fw.MainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(main); }, TickLimit));
    ::SendMessageA(main, WM_SYSCOMMAND, c.beforeMinimizing, 0);
    ASSERT_TRUE(WaitFor([&] { return bool(::IsZoomed(main)) == c.zoomed; }, TickLimit));

    const HWND one = fw.Button("1");
    ASSERT_TRUE(WaitFor([&] { return ThreadState(fw).hwndFocus == one; }, TickLimit));

    // Minimising the main window minimises the application as a whole.
    ::SendMessageA(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(WaitFor([&] { return ::IsIconic(fw.ApplicationWindow()) && !::IsWindowVisible(main); }, TickLimit));
    if (c.reportWhileMinimized) {
        fw.RemoveFlag();
        ASSERT_TRUE(WaitFor([&] { return !fw.Reports().empty(); }, TickLimit));
        fw.WriteFlag("1");
    }
    ::SendMessageA(fw.ApplicationWindow(), WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(WaitFor([&] { return ::IsWindowVisible(main); }, TickLimit));
    EXPECT_EQ(bool(::IsZoomed(main)), c.zoomed);
    if (c.reportWhileMinimized) {
        // Shown again under a report, it takes no input until the last OK.
        ASSERT_FALSE(fw.Reports().empty());
        EXPECT_FALSE(Enabled(main)) << "the main window takes input while a report stands";
        for (std::vector<HWND> reports = fw.Reports(); !reports.empty(); reports = fw.Reports()) {
            EXPECT_FALSE(Enabled(main));
            Flagwatch::Answer(reports.front());
            ASSERT_TRUE(WaitFor([&] { return fw.Reports().size() < reports.size(); }, TickLimit));
        }
        EXPECT_TRUE(WaitFor([&] { return Enabled(main); }, TickLimit));
    }
    // Back as it was, the focus where it was.
    EXPECT_TRUE(WaitFor([&] { return ThreadState(fw).hwndActive == main; }, TickLimit));
    EXPECT_TRUE(WaitFor([&] { return ThreadState(fw).hwndFocus == one; }, TickLimit));
}

INSTANTIATE_TEST_SUITE_P(
    States, MinimizingAndRestoring,
    ::testing::Values(RestoreCase { "normal", std::nullopt, SC_RESTORE, false },
                      RestoreCase { "maximized_by_the_user", std::nullopt, SC_MAXIMIZE, true },
                      RestoreCase { "started_maximized_then_restored", SW_SHOWMAXIMIZED, SC_RESTORE, false },
                      RestoreCase { "report_while_minimized", std::nullopt, SC_RESTORE, false, true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartupFailure, ARefusedTimerEndsWithTheLastChanceReport)
{
    Flagwatch fw({ .program = "flagwatch-refused-timer.exe" });
    ASSERT_TRUE(fw.Started());
    ASSERT_TRUE(WaitFor([&] { return !fw.Reports().empty(); }, 20s));
    const HWND report = fw.Reports().front();
    EXPECT_EQ(Describe(report).text, "Application Error");
    EXPECT_EQ(::GetWindow(report, GW_OWNER), nullptr);
    const std::string text = Flagwatch::ReportText(report);
    EXPECT_TRUE(std::regex_match(text, std::regex("Exception EReadError in module flagwatch-refused-timer\\.exe at "
                                                  "[0-9A-F]{8}\\.\r\nError reading Timer1\\.OnTimer: Not enough "
                                                  "timers available\\.\r\n")))
        << text;
    for (HWND window : TopLevelWindowsOf(fw.ProcessId()))
        EXPECT_FALSE(Describe(window).className == "TForm1" && ::IsWindowVisible(window)) << "the window was shown";
    Flagwatch::Answer(report);
    EXPECT_EQ(fw.WaitExit(), std::optional<DWORD>(1));
}

// The height of "0" in MS Sans Serif at the font height given, as this
// machine draws it.
int TextHeightOf(int fontHeight)
{
    const HFONT font = ::CreateFontA(fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                                     "MS Sans Serif");
    const HDC screen = ::GetDC(nullptr);
    const HGDIOBJ previous = ::SelectObject(screen, font);
    SIZE size {};
    ::GetTextExtentPoint32A(screen, "0", 1, &size);
    ::SelectObject(screen, previous);
    ::ReleaseDC(nullptr, screen);
    ::DeleteObject(font);
    return size.cy;
}

// The density that programs started from now on see, in HKCU\Control
// Panel\Desktop, and the previous one back afterwards.
class ScopedDensity {
public:
    explicit ScopedDensity(DWORD density)
    {
        ::RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                          &m_key, nullptr);
        DWORD size = sizeof m_previous;
        m_hadOne = ::RegQueryValueExA(m_key, "LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&m_previous),
                                      &size) == ERROR_SUCCESS;
        ::RegSetValueExA(m_key, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&density), sizeof density);
    }
    ~ScopedDensity()
    {
        if (m_hadOne)
            ::RegSetValueExA(m_key, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&m_previous),
                             sizeof m_previous);
        else
            ::RegDeleteValueA(m_key, "LogPixels");
        ::RegCloseKey(m_key);
    }

private:
    HKEY m_key = nullptr;
    DWORD m_previous = 0;
    bool m_hadOne = false;
};

// Runs this program again to measure, and reads what it prints.
int TextHeightInNewProcess(int fontHeight)
{
    SECURITY_ATTRIBUTES inherit {};
    inherit.nLength = sizeof inherit;
    inherit.bInheritHandle = TRUE;
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!::CreatePipe(&read, &write, &inherit, 0))
        return 0;
    ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write;
    PROCESS_INFORMATION process {};
    std::string commandLine = "win32_e2e_test --text-height " + std::to_string(fontHeight);
    const std::string program = BesideThisProgram("win32_e2e_test.exe").string();
    const bool started = ::CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          nullptr, &startup, &process);
    ::CloseHandle(write);
    std::string answer;
    char buffer[32];
    DWORD got = 0;
    while (started && ::ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0)
        answer.append(buffer, got);
    ::CloseHandle(read);
    if (started) {
        ::WaitForSingleObject(process.hProcess, 10000);
        ::CloseHandle(process.hProcess);
        ::CloseHandle(process.hThread);
    }
    return answer.empty() ? 0 : std::atoi(answer.c_str());
}

int RoundHalfAway(double value)
{
    return static_cast<int>(value < 0 ? std::ceil(value - 0.5) : std::floor(value + 0.5));
}

struct DensityCase {
    DWORD density;
    int fontHeight; // the designed -11 at that density
};

void PrintTo(const DensityCase& c, std::ostream* os)
{
    *os << c.density << " dpi";
}

class Density : public ::testing::TestWithParam<DensityCase> { };

// Under Wine, -11 at 120 pixels per inch measures 16 as -14 does, so only a
// denser screen shows whether the font followed the density.
TEST_P(Density, ButtonsFollowTheMeasuredTextHeight)
{
    ScopedDensity density(GetParam().density);
    Flagwatch fw;
    const HWND main = fw.MainWindow();
    ASSERT_NE(main, nullptr);
    // Measured by a process that, like flagwatch, started after the density
    // changed.
    const int textHeight = TextHeightInNewProcess(GetParam().fontHeight);
    // Were it the designed 13, unscaled buttons would pass for scaled ones.
    ASSERT_GT(textHeight, 13) << "the density did not change the text height";
    const auto scale = [&](int x) { return RoundHalfAway(x * double(textHeight) / 13); };

    for (const auto& [caption, top] : { std::pair { "1", 80 }, std::pair { "0", 128 } }) {
        const RECT place = PlaceInParent(fw.Button(caption));
        EXPECT_EQ(place.left, scale(312)) << caption << " at text height " << textHeight;
        EXPECT_EQ(place.top, scale(top)) << caption;
        EXPECT_EQ(Width(place), scale(312 + 75) - scale(312)) << caption;
        EXPECT_EQ(Height(place), scale(top + 25) - scale(top)) << caption;
    }
    // The window itself is never scaled.
    EXPECT_EQ(Width(Describe(main).rect), 696);
}

INSTANTIATE_TEST_SUITE_P(Screens, Density, ::testing::Values(DensityCase { 120, -14 }, DensityCase { 144, -17 }),
                         [](const auto& info) { return std::to_string(info.param.density) + "_dpi"; });

}

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--text-height") == 0) {
        std::printf("%d\n", TextHeightOf(std::atoi(argv[2])));
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

/*
 * Starts the program as a separate process and observes it only through window handles, messages
 * and its process handle. The constructor prepares the directory and the flag file before the
 * process exists; the destructor ends the process before it removes the directory. In between, the
 * window lookups enumerate the process's windows afresh on each call and pick them by class name
 * and text, so a returned handle holds only as long as its window does.
 */
#include "Win32Driver.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // The limit is checked after the condition, so `done` runs at least once even with a limit
        // of zero, which MainWindow relies on.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

WindowInfo Describe(HWND window)
{
    WindowInfo info;
    info.handle = window;
    char text[512] {};
    ::GetClassNameA(window, text, sizeof text);
    info.className = text;
    // The buffer still holds the class name; clearing it keeps that from passing as the text when
    // the window has none.
    text[0] = '\0';
    ::GetWindowTextA(window, text, sizeof text);
    info.text = text;
    ::GetWindowRect(window, &info.rect);
    info.visible = ::IsWindowVisible(window);
    info.enabled = ::IsWindowEnabled(window);
    return info;
}

std::vector<HWND> TopLevelWindowsOf(DWORD processId)
{
    struct Search {
        DWORD processId;
        std::vector<HWND> found;
    } search { processId, {} };
    ::EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            if (owner == s.processId)
                s.found.push_back(window);
            // TRUE keeps the enumeration going; FALSE would end it at this window.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> ChildWindowsOf(HWND parent)
{
    std::vector<HWND> children;
    ::EnumChildWindows(
        parent,
        [](HWND window, LPARAM data) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    return children;
}

RECT PlaceInParent(HWND child)
{
    // GetWindowRect answers in screen coordinates. A RECT is laid out as two POINTs, so both
    // corners are mapped in one call: with the parent's client area at (300, 200), a child at
    // (400, 210) comes out at (100, 10).
    RECT rect {};
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

Flagwatch::Flagwatch(const Options& options)
{
    static int started = 0;
    m_ownDirectory = !options.directory;
    if (m_ownDirectory) {
        // The process id separates test programs that run at once, the counter the instances
        // within one of them.
        m_directory = fs::temp_directory_path()
            / ("flagwatch-e2e-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++started));
        fs::create_directories(m_directory);
    }
    else
        m_directory = *options.directory;
    // Written before the process is created, so that its first look at the directory already finds
    // the flag.
    if (options.flag)
        WriteFlag(*options.flag);

    // Names stay in the ANSI code page, as the program sees them.
    std::string program = BesideThisProgram(options.program).string();
    if (!options.startedAs.empty()) {
        const std::string copy = m_directory.string() + "\\" + options.startedAs;
        ::CopyFileA(program.c_str(), copy.c_str(), FALSE);
        program = copy;
    }
    STARTUPINFOA startup {};
    startup.cb = sizeof startup;
    if (options.showWindow) {
        // Without this flag the new process ignores wShowWindow.
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = *options.showWindow;
    }
    // As a user starts it: the program's own name and nothing else.
    std::string commandLine = program;
    // The quotes keep a path with spaces together as one argument.
    commandLine.insert(commandLine.begin(), '"');
    commandLine.push_back('"');
    const std::string directory = m_directory.string();
    if (!::CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          directory.c_str(), &startup, &m_process)) {
        // Read at once, before another call can overwrite it. The cleared m_process is what makes
        // Started() false and tells the other methods that there is nothing to wait for.
        m_startError = ::GetLastError();
        m_process = {};
    }
    else
        ::CloseHandle(m_process.hThread);
}

Flagwatch::~Flagwatch()
{
    if (m_process.hProcess) {
        // A wait of zero only asks whether it still runs. After the kill the wait matters: Windows
        // will not delete a running program's file or current directory, and both may lie in
        // m_directory.
        if (::WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(m_process.hProcess, 255);
            ::WaitForSingleObject(m_process.hProcess, 5000);
        }
        ::CloseHandle(m_process.hProcess);
    }
    std::error_code ignored;
    if (m_ownDirectory)
        fs::remove_all(m_directory, ignored);
}

void Flagwatch::WriteFlag(const std::string& content)
{
    // Written beside and moved into place, so that no tick sees it half written.
    const fs::path next = m_directory / "Name.dat.new";
    {
        // The inner block closes the stream, which writes out the content and releases the file,
        // before the move below.
        std::ofstream file(next, std::ios::binary | std::ios::trunc);
        file << content;
    }
    ::MoveFileExA(next.string().c_str(), (m_directory / "Name.dat").string().c_str(), MOVEFILE_REPLACE_EXISTING);
}

void Flagwatch::RemoveFlag()
{
    std::error_code ignored;
    fs::remove(m_directory / "Name.dat", ignored);
}

HWND Flagwatch::MainWindow(std::chrono::milliseconds limit)
{
    // Its windows are made before they are tied together and shown; once the
    // program waits for input, its start is over and they stand as a user
    // finds them.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    if (m_process.hProcess)
        ::WaitForInputIdle(m_process.hProcess, static_cast<DWORD>(limit.count()));
    // Both waits share one limit: if the program is idle after 3 s of 20 s, 17 s remain for the
    // search. A negative remainder is raised to zero, which still leaves one look.
    const auto left
        = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    HWND main = nullptr;
    WaitFor(
        [&] {
            for (HWND window : TopLevelWindowsOf(ProcessId()))
                if (Describe(window).className == "TForm1")
                    main = window;
            return main != nullptr;
        },
        std::max(left, 0ms));
    if (!main)
        std::fprintf(stderr, "no main window: %s\n", State().c_str());
    return main;
}

std::string Flagwatch::State()
{
    if (!m_process.hProcess)
        return "the process did not start: error " + std::to_string(m_startError);
    DWORD code = 0;
    // The wait decides whether it has ended, since GetExitCodeProcess also succeeds for a running
    // process, with STILL_ACTIVE as the code.
    if (::WaitForSingleObject(m_process.hProcess, 0) == WAIT_OBJECT_0
        && ::GetExitCodeProcess(m_process.hProcess, &code))
        return "the process ended with exit code " + std::to_string(code);
    std::string state = "the process runs, with top-level windows:";
    for (HWND window : TopLevelWindowsOf(ProcessId())) {
        const WindowInfo info = Describe(window);
        state += " [" + info.className + " \"" + info.text + "\"" + (info.visible ? " visible" : "") + "]";
    }
    return state;
}

HWND Flagwatch::ApplicationWindow()
{
    for (HWND window : TopLevelWindowsOf(ProcessId()))
        if (Describe(window).className == "TApplication")
            return window;
    return nullptr;
}

HWND Flagwatch::Button(const std::string& caption)
{
    // This may block for MainWindow's default limit when the window is not there yet.
    const HWND main = MainWindow();
    for (HWND child : ChildWindowsOf(main)) {
        const WindowInfo info = Describe(child);
        if (info.className == "Button" && info.text == caption)
            return child;
    }
    return nullptr;
}

std::vector<HWND> Flagwatch::Reports()
{
    // EnumWindows lists the top-level windows in z-order, topmost first.
    std::vector<HWND> reports;
    for (HWND window : TopLevelWindowsOf(ProcessId())) {
        const WindowInfo info = Describe(window);
        // Dialogs that exist but are hidden are left out, so a caller sees what a user would.
        if (info.className == "#32770" && info.visible)
            reports.push_back(window);
    }
    return reports;
}

std::string Flagwatch::ReportText(HWND report)
{
    // The message is the text of the box's static control that is not its icon.
    for (HWND child : ChildWindowsOf(report)) {
        const WindowInfo info = Describe(child);
        if (info.className == "Static" && !info.text.empty())
            return info.text;
    }
    return {};
}

HWND Flagwatch::ReportIcon(HWND report)
{
    // The type of a static control is a number in the low style bits, not a set of flags, so it is
    // masked out and compared whole.
    for (HWND child : ChildWindowsOf(report))
        if (Describe(child).className == "Static"
            && (::GetWindowLongPtrA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
            return child;
    return nullptr;
}

void Flagwatch::Answer(HWND report)
{
    for (HWND child : ChildWindowsOf(report))
        if (Describe(child).className == "Button") {
            ::PostMessageA(child, BM_CLICK, 0, 0);
            // Only the first button is pressed. The click is posted, not sent, so the caller does
            // not wait while the box closes.
            return;
        }
}

std::optional<DWORD> Flagwatch::WaitExit(std::chrono::milliseconds limit)
{
    return m_process.hProcess ? ExitCodeWithin(m_process.hProcess, limit) : std::nullopt;
}

std::optional<DWORD> ExitCodeWithin(HANDLE process, std::chrono::milliseconds limit)
{
    // A timeout and a failed wait both give no value; the code is read only from a process known
    // to have ended.
    if (::WaitForSingleObject(process, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    ::GetExitCodeProcess(process, &code);
    return code;
}

std::vector<std::uint32_t> BitmapPixels(HDC dc, HBITMAP bitmap, int width, int height)
{
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height asks for the top row first; a positive one would give the rows bottom up.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // At 32 bits a pixel the rows need no padding, so width times height elements hold the bitmap
    // exactly. The cast makes the product a size_t.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    ::GetDIBits(dc, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
    // The top byte carries no colour and may hold anything; dropping it lets pixels be compared
    // directly, 0xFF336699 becoming 0x336699.
    for (auto& pixel : pixels)
        pixel &= 0xFFFFFF;
    return pixels;
}

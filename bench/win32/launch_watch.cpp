// Times one start of a Win32 program: from just before CreateProcessA to the
// first moment its top-level window of the given class is visible. Prints the
// milliseconds and ends the program again.
//
//   launch_watch PROGRAM.exe WINDOW_CLASS
#include <windows.h>

#include <cstdio>

namespace {

// Carries what to look for into the EnumWindows callback and the answer back out; className
// borrows the argv string, which outlives the search.
struct Search {
    DWORD processId;
    const char* className;
    bool visible = false;
};

// Runs once per top-level window. The process id must match too, so a window of the same class
// from another running copy does not count.
BOOL CALLBACK Look(HWND window, LPARAM data)
{
    auto& search = *reinterpret_cast<Search*>(data);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    char className[64] {};
    ::GetClassNameA(window, className, sizeof className);
    if (owner == search.processId && ::lstrcmpA(className, search.className) == 0 && ::IsWindowVisible(window))
        search.visible = true;
    // FALSE ends the enumeration at the first match.
    return !search.visible;
}

}

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    LARGE_INTEGER frequency;
    LARGE_INTEGER started;
    LARGE_INTEGER seen;
    ::QueryPerformanceFrequency(&frequency);
    STARTUPINFOA startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    // MAX_PATH counts the terminating null, so the 2 extra bytes are for the quotes, which keep a
    // path with spaces as one argument.
    char commandLine[MAX_PATH + 2];
    std::snprintf(commandLine, sizeof commandLine, "\"%s\"", argv[1]);
    ::QueryPerformanceCounter(&started);
    if (!::CreateProcessA(argv[1], commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return 1;
    Search search { process.dwProcessId, argv[2] };
    const ULONGLONG deadline = ::GetTickCount64() + 30000;
    while (!search.visible && ::GetTickCount64() < deadline) {
        ::EnumWindows(&Look, reinterpret_cast<LPARAM>(&search));
        // Yields the processor to the starting program; the pause also bounds how finely the
        // moment is resolved.
        if (!search.visible)
            ::Sleep(1);
    }
    ::QueryPerformanceCounter(&seen);
    ::TerminateProcess(process.hProcess, 0);
    ::WaitForSingleObject(process.hProcess, 5000);
    // On a timeout the program has been ended all the same, but no figure is printed.
    if (!search.visible)
        return 1;
    // At 10000000 counts a second, 2500000 counts print as 250.00.
    std::printf("%.2f\n", double(seen.QuadPart - started.QuadPart) * 1000.0 / double(frequency.QuadPart));
    return 0;
}

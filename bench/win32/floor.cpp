// The floor of the Windows benchmarks: the least a Win32 program of
// flagwatch's shape costs. A window of the same place and size, two push
// buttons, and a 1-second timer whose message does nothing.
//
//   floor              the floor
//   floor --reads      the same, reading Name.dat's first byte at each tick
//                      with CreateFileA, ReadFile and CloseHandle, in a loop
//                      of PeekMessageA and WaitMessage: the least that a
//                      program doing flagwatch's work costs.
#include <windows.h>

#include <initializer_list>
#include <utility>

namespace {

bool s_reads = false;

void ReadFlag()
{
    const HANDLE file = ::CreateFileA("Name.dat", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    char buffer[128];
    DWORD got = 0;
    ::ReadFile(file, buffer, sizeof buffer, &got, nullptr);
    ::CloseHandle(file);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        if (s_reads)
            ReadFlag();
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
}

}

int main(int argc, char** argv)
{
    s_reads = argc > 1 && ::lstrcmpA(argv[1], "--reads") == 0;
    const HINSTANCE instance = ::GetModuleHandleA(nullptr);
    WNDCLASSEXA windowClass {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = "TFloor";
    ::RegisterClassExA(&windowClass);
    const HWND window = ::CreateWindowExA(0, "TFloor", "Floor", WS_OVERLAPPEDWINDOW, 86, 201, 696, 480, nullptr,
                                          nullptr, instance, nullptr);
    const HFONT font = ::CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "MS Sans Serif");
    for (const auto& [caption, top] : { std::pair { "1", 80 }, std::pair { "0", 128 } }) {
        const HWND button = ::CreateWindowExA(0, "BUTTON", caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                              312, top, 75, 25, window, nullptr, instance, nullptr);
        ::SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    ::SetTimer(window, 1, 1000, nullptr);
    ::ShowWindow(window, SW_SHOWNORMAL);
    MSG message;
    if (!s_reads) {
        while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&message);
            ::DispatchMessageA(&message);
        }
        return 0;
    }
    while (true) {
        if (!::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::WaitMessage();
            continue;
        }
        if (message.message == WM_QUIT)
            return 0;
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
}

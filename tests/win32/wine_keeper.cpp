// Keeps a Wine session's desktop up between the programs that the tests
// start: a hidden window that waits until the session ends it. Once the
// window exists, and with it Wine's desktop, it creates READY_FILE.
//
//   wine_keeper READY_FILE
#include <windows.h>

int main(int argc, char** argv)
{
    const HWND window = ::CreateWindowExA(0, "STATIC", "flagwatch test session", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                          ::GetModuleHandleA(nullptr), nullptr);
    if (!window)
        return 1;
    if (argc > 1)
        ::CloseHandle(::CreateFileA(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    MSG message;
    while (::GetMessageA(&message, nullptr, 0, 0) > 0)
        ::DispatchMessageA(&message);
    return 0;
}

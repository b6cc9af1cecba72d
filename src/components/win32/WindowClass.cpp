/*
 * Registers a window class for the program's module, or throws EOutOfResources when the system
 * refuses. If the name is known already, the first registration stands, with its procedure and
 * background, and the arguments of the later call are ignored.
 */
#include "components/Exception.h"
#include "components/win32/WindowClass.h"

void RegisterWindowClass(const char* name, WNDPROC procedure, HBRUSH background)
{
    const HINSTANCE instance = ::GetModuleHandleA(nullptr);
    WNDCLASSEXA known {};
    known.cbSize = sizeof known;
    if (::GetClassInfoExA(instance, name, &known))
        return;
    WNDCLASSEXA windowClass {};
    windowClass.cbSize = sizeof windowClass;
    // Without CS_DBLCLKS, windows of the class would get no double-click messages.
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    // Title bars, system menus and the task bar show the program's icon.
    windowClass.hIcon = ::LoadIconA(instance, "MAINICON");
    windowClass.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    if (!::RegisterClassExA(&windowClass))
        throw EOutOfResources("Error creating window class");
}

// The show state that whoever started the program asked for, in its start-up
// information; without one, the window opens as its description says.
#include "app/StartShowState.h"

#include <windows.h>

StartShowState RequestedStartShowState()
{
    STARTUPINFOA startup {};
    startup.cb = sizeof startup;
    ::GetStartupInfoA(&startup);
    const WORD show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
    switch (show) {
    case SW_SHOWMAXIMIZED: return StartShowState::Maximized;
    case SW_SHOWMINNOACTIVE: return StartShowState::Minimized;
    default: return StartShowState::Default;
    }
}

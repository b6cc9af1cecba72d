// Linux launchers pass no show state: the window opens as its description says.
#include "app/StartShowState.h"

StartShowState RequestedStartShowState()
{
    return StartShowState::Default;
}

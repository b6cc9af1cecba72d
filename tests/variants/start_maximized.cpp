// A launcher that asks for the window maximised.
#include "app/StartShowState.h"

StartShowState RequestedStartShowState()
{
    return StartShowState::Maximized;
}

// A launcher that asks for the program to start minimised.
#include "app/StartShowState.h"

StartShowState RequestedStartShowState()
{
    return StartShowState::Minimized;
}

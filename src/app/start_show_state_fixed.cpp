// A launcher that asks for one show state, set when this file is compiled.
#include "app/StartShowState.h"

StartShowState RequestedStartShowState()
{
    return StartShowState::FLAGWATCH_START_SHOW_STATE;
}

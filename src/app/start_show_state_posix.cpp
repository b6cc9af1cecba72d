/*
 * Answers every request for the start show state with Default.
 */
#include "app/StartShowState.h"

StartShowState RequestedStartShowState()
{
    return StartShowState::Default;
}

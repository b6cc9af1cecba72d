#pragma once

#include "app/Application.h"

// How whoever started the program asked for its window to be shown. Linux
// launchers pass nothing of the kind, so start_show_state_posix.cpp always
// answers Default; start_show_state_fixed.cpp stands in for a launcher that
// asks for a maximised or a minimised window.
StartShowState RequestedStartShowState();

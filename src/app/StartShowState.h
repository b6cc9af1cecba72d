#pragma once

// The start show states that change how the main window first appears.
enum class StartShowState { Default, Maximized, Minimized };

// How whoever started the program asked for its window to be shown, read once.
// Each platform has its own (posix/: launchers pass nothing of the kind;
// win32/: the start-up information); start_show_state_fixed.cpp stands in for
// a launcher that asks for a maximised or a minimised window.
StartShowState RequestedStartShowState();

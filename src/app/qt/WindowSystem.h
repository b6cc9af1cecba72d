#pragma once

// Which window system the toolkit speaks to, and what becomes of the program
// when that window system goes away.

// Asks the toolkit, before it starts, for X11 wherever an X display can be
// reached, Xwayland in a Wayland session included, and for Wayland itself only
// where none can. X11 lets the main window keep its place, its outer size, its
// window class and the system's own title bar. A user's own choice of platform
// (QT_QPA_PLATFORM) stands, and Wayland is never added where the toolkit by
// its own choice would not try it: outside a Wayland session (neither
// WAYLAND_DISPLAY nor XDG_SESSION_TYPE=wayland) it tries X11 alone.
void PreferX11WhereReachable();

// Whether a window system answers that the toolkit would speak to, before
// it starts: of the platforms that it would try in turn, an X server at
// DISPLAY, or a Wayland compositor at its socket or at the end of a
// connection handed over in WAYLAND_SOCKET. A platform of the
// toolkit's other than those two, chosen by the user, is the toolkit's own
// to find.
bool DisplayReachable();

// Once the toolkit has connected: when the display goes away under the
// program (the X server or the Wayland compositor ended with the session),
// the program ends at once with exit code 0, as at any other end of the
// session, whatever the user's logging rules hide. The toolkit would
// otherwise end it with 1.
void EndWithTheDisplay();

// Whether the window system keeps a program's windows together as one group,
// as X11 does: there a report without a parent belongs to the whole program.
// Wayland knows no such groups, so there a report needs a window as its parent.
bool WindowSystemGroupsWindows();

// Whether the toolkit may draw the windows' title bars itself, as on Wayland,
// where a compositor can leave that to the program. A click on such a close
// box reaches the program as the toolkit's own close of the window, which the
// toolkit drops while a modal window blocks it; a compositor's close comes
// through either way.
bool ToolkitDrawsTitleBars();

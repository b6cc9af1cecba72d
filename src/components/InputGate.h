#pragma once

#include <functional>

// Whether the program's forms take the user's input now. While the program
// shows a modal window of its own, a failure report, they take none, however
// it comes: a click, a key, or a screen reader's action, which is no input
// event and which the window system's own modality does not see. A control's
// click is then dropped, and the focus stays on the form's window. The
// application object sets the gate; until then the forms always take input.
void SetInputGate(std::function<bool()> formsTakeInput);
bool FormsTakeInput();

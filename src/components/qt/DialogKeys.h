#pragma once

class QKeyEvent;
class TForm;

// Hands a key that may move the focus to the form before Qt's own handling
// sees it. True when the form used it up.
bool ForwardDialogKey(TForm& form, const QKeyEvent& event);

// Whether Qt on its own would move the focus on this key: the arrows do, on
// a push button.
bool IsArrowKey(const QKeyEvent& event);

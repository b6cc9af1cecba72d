#pragma once

#include "components/Keys.h"

#include <optional>

class QKeyEvent;

// The key press as the form sees it, if it is one that may move the focus or
// press a control; the form decides what it does.
std::optional<TDialogKeyPress> DialogKeyOf(const QKeyEvent& event);

// Whether Qt on its own would move the focus on this key: the arrows do, on
// a push button.
bool IsArrowKey(const QKeyEvent& event);

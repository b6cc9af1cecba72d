#pragma once

#include "components/Keys.h"

#include <windows.h>

#include <optional>

// The key press as the form sees it, if the message is one that may move the
// focus or press a control; the form decides what it does. Keys held with Alt
// come as WM_SYSKEYDOWN, commands for the system menu, and are none of these.
std::optional<TDialogKeyPress> DialogKeyOf(const MSG& message);

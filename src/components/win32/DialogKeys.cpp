/*
 * Picks out of the message stream the WM_KEYDOWN of Tab, an arrow or Enter and pairs it with the
 * modifiers held when that message was taken from the queue. Other messages give an empty result.
 */
#include "components/win32/DialogKeys.h"

namespace {

std::optional<TDialogKey> KeyOf(WPARAM virtualKey)
{
    switch (virtualKey) {
    case VK_TAB: return TDialogKey::Tab;
    case VK_LEFT: return TDialogKey::Left;
    case VK_RIGHT: return TDialogKey::Right;
    case VK_UP: return TDialogKey::Up;
    case VK_DOWN: return TDialogKey::Down;
    case VK_RETURN: return TDialogKey::Enter;
    default: return std::nullopt;
    }
}

bool Held(int virtualKey)
{
    // The high bit of the SHORT says that the key is down and makes the value negative; the low
    // bit only tells the toggle state.
    return ::GetKeyState(virtualKey) < 0;
}

}

std::optional<TDialogKeyPress> DialogKeyOf(const MSG& message)
{
    if (message.message != WM_KEYDOWN)
        return std::nullopt;
    const std::optional<TDialogKey> key = KeyOf(message.wParam);
    if (!key)
        return std::nullopt;
    return TDialogKeyPress { *key, { .shift = Held(VK_SHIFT), .ctrl = Held(VK_CONTROL), .alt = Held(VK_MENU) } };
}

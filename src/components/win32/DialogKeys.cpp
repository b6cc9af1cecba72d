#include "components/Form.h"
#include "components/win32/Win32FormPeer.h"
#include "components/win32/Win32Peers.h"

#include <optional>

namespace {

std::optional<TDialogKey> DialogKeyOf(WPARAM virtualKey)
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
    return ::GetKeyState(virtualKey) < 0;
}

}

bool PreTranslateDialogKey(const MSG& message)
{
    // Keys held with Alt come as WM_SYSKEYDOWN: commands for the system menu.
    if (message.message != WM_KEYDOWN)
        return false;
    Win32FormPeer* form = Win32FormPeer::FromWindow(::GetAncestor(message.hwnd, GA_ROOT));
    const std::optional<TDialogKey> key = DialogKeyOf(message.wParam);
    if (!form || !key)
        return false;
    return form->Form().DialogKeyReceived(*key, { .shift = Held(VK_SHIFT), .ctrl = Held(VK_CONTROL), .alt = Held(VK_MENU) });
}

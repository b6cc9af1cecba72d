/*
 * Joins the shared clicking window to the button interface, adding only the default mark.
 */
#pragma once

#include "components/win32/Win32ClickPeer.h"

// A push button.
class Win32ButtonPeer final : public Win32ClickPeer, public ButtonPeer {
public:
    Win32ButtonPeer(ClickEvents& events, Win32FormPeer& form);

    void SetDefault(bool isDefault) override;
};

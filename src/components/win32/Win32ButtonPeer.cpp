/*
 * Makes a push button of the shared click peer: the constructor picks the style, and SetDefault
 * switches the live window between the plain and the default look.
 */
#include "components/win32/Win32ButtonPeer.h"

#include "components/ControlKinds.h"
#include "components/win32/Win32FormPeer.h"

namespace {

const ControlKind<Win32ButtonPeer, Win32FormPeer> kind("TButton");

}

Win32ButtonPeer::Win32ButtonPeer(ClickEvents& events, Win32FormPeer& form)
    : Win32ClickPeer(events, form, BS_PUSHBUTTON)
{
}

void Win32ButtonPeer::SetDefault(bool isDefault)
{
    ::SendMessageA(Handle(), BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

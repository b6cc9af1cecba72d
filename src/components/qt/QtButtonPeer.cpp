/*
 * Shows a button as a QPushButton in the form's client area and marks it as default when told to.
 */
#include "components/qt/QtButtonPeer.h"

#include "components/ControlKinds.h"
#include "components/qt/QtFormPeer.h"

#include <QPushButton>

namespace {

const ControlKind<QtButtonPeer, QtFormPeer> kind("TButton");

}

QtButtonPeer::QtButtonPeer(ClickEvents& events, QtFormPeer& form)
    : QtClickPeer(events, form, new QPushButton(&form.ClientArea()))
{
    // An auto-default button in a dialog would become the default on taking the focus.
    PushButton().setAutoDefault(false);
}

QPushButton& QtButtonPeer::PushButton() const
{
    // The widget made above.
    return static_cast<QPushButton&>(Button());
}

void QtButtonPeer::SetDefault(bool isDefault)
{
    PushButton().setDefault(isDefault);
}

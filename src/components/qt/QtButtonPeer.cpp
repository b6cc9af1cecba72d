#include "components/qt/QtButtonPeer.h"

#include "components/ControlKinds.h"
#include "components/qt/QtFormPeer.h"

#include <QPushButton>

namespace {

const ControlKind<QtButtonPeer, QtFormPeer> kind("TButton");

}

QtButtonPeer::QtButtonPeer(ClickEvents& events, QtFormPeer& form)
    : QtButtonPeer(events, form, new QPushButton(&form.ClientArea()))
{
}

QtButtonPeer::QtButtonPeer(ClickEvents& events, QtFormPeer& form, QPushButton* button)
    : QtClickPeer(events, form, button)
    , m_button(*button)
{
    m_button.setAutoDefault(false);
}

void QtButtonPeer::SetDefault(bool isDefault)
{
    m_button.setDefault(isDefault);
}

/*
 * Carries a click in a round trip: Press() asks the peer to show the press, and the click comes
 * back through ClickReceived(), where Clicked() and then OnClick run. The checked state is kept
 * here and passed on to the peer.
 */
#include "components/ButtonControl.h"

#include "components/Dispatch.h"
#include "components/Form.h"
#include "components/InputGate.h"
#include "components/PropertyTable.h"

TButtonControl::TButtonControl(TComponent& owner)
    : TWinControl(owner)
{
}

void TButtonControl::Press()
{
    // The peer is null until MakeClickPeer has run.
    m_peer->Press();
}

void TButtonControl::ClickReceived()
{
    if (!FormsTakeInput())
        return;
    // One Dispatch covers both calls, so a throw in Clicked() skips OnClick.
    Dispatch([this] {
        Clicked();
        if (m_onClick)
            m_onClick(this);
    });
}

void TButtonControl::SetChecked(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    m_peer->SetChecked(checked);
}

void TButtonControl::SetProperty(std::string_view name, const PropertyValue& value)
{
    static const PropertyTable<TButtonControl> properties {
        { "OnClick",
          [](TButtonControl& c, const PropertyValue& v) { c.SetOnClick(v.root.FindMethod(v.String())); } },
    };
    if (!ApplyProperty(properties, *this, name, value))
        TWinControl::SetProperty(name, value);
}

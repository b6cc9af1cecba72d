#include "components/Button.h"

#include "components/Dispatch.h"
#include "components/Form.h"
#include "components/InputGate.h"
#include "components/PropertyTable.h"

TButton::TButton(TComponent& owner)
    : TWinControl(owner)
{
    // Made only now, when the button is whole: the peer reports to it.
    std::unique_ptr<ButtonPeer> peer = CreateButtonPeer(*this, ParentPeer(owner));
    m_peer = peer.get();
    AttachPeer(std::move(peer));
}

void TButton::Press()
{
    m_peer->Press();
}

void TButton::ClickReceived()
{
    if (!FormsTakeInput())
        return;
    Dispatch([this] {
        if (m_onClick)
            m_onClick(this);
    });
}

void TButton::ActiveChanged(bool active)
{
    m_peer->SetDefault(active);
}

void TButton::SetProperty(std::string_view name, const PropertyValue& value)
{
    static const PropertyTable<TButton> properties {
        { "OnClick", [](TButton& b, const PropertyValue& v) { b.SetOnClick(v.root.FindMethod(v.String())); } },
    };
    if (!ApplyProperty(properties, *this, name, value))
        TWinControl::SetProperty(name, value);
}

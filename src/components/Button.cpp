#include "components/Button.h"

#include "components/Dispatch.h"
#include "components/Form.h"
#include "components/Peers.h"
#include "components/PropertyTable.h"

TButton::TButton(TComponent& owner)
    : TWinControl(owner, CreateButtonPeer(*this, ParentPeer(owner)))
{
}

ButtonPeer& TButton::Peer() const
{
    // A button is always made with a button's peer.
    return static_cast<ButtonPeer&>(TWinControl::Peer());
}

void TButton::Press()
{
    Peer().Press();
}

void TButton::ClickReceived()
{
    Dispatch([this] {
        if (m_onClick)
            m_onClick(this);
    });
}

void TButton::ActiveChanged(bool active)
{
    Peer().SetDefault(active);
}

void TButton::SetProperty(std::string_view name, const PropertyValue& value)
{
    static const PropertyTable<TButton> properties {
        { "OnClick", [](TButton& b, const PropertyValue& v) { b.SetOnClick(v.root.FindMethod(v.String())); } },
    };
    if (!ApplyProperty(properties, *this, name, value))
        TWinControl::SetProperty(name, value);
}

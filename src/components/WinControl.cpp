/*
 * Holds a control's state and passes it on to its peer, while the form decides about focus.
 * Setters and change notifications use the peer directly, so the subclass must have called
 * MakePeer() before any of them runs.
 */
#include "components/WinControl.h"

#include "components/Exception.h"
#include "components/Form.h"
#include "components/InputGate.h"
#include "components/PropertyTable.h"

namespace {

TForm& FormOf(TComponent& owner)
{
    if (auto* form = dynamic_cast<TForm*>(&owner))
        return *form;
    throw Exception("Control has no parent window");
}

}

// The window has to exist before a control's peer is made on it.
FormPeer& TWinControl::FormPeerMade() const
{
    m_form.HandleNeeded();
    return m_form.Peer();
}

// m_form is declared before m_tabOrder, so it is already bound when its controls are counted.
TWinControl::TWinControl(TComponent& owner)
    : TControl(&owner)
    , m_form(FormOf(owner))
    , m_tabOrder(static_cast<int>(m_form.Controls().size()))
{
}

TWinControl::~TWinControl()
{
    // The subclass part is already destroyed here, but m_peer still exists until this body ends.
    m_form.ControlGoing(*this);
}

void TWinControl::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // The flag is already cleared, so CanFocus() is false while the form reacts, and the form lets
    // go of the control before the peer disables it.
    if (!enabled)
        m_form.ControlCannotFocus(*this);
    m_peer->SetEnabled(enabled);
}

void TWinControl::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    if (!visible)
        m_form.ControlCannotFocus(*this);
    m_peer->SetVisible(visible);
}

void TWinControl::SetTabStop(bool tabStop)
{
    m_tabStop = tabStop;
    m_peer->SetTabStop(tabStop);
}

void TWinControl::FocusReceived()
{
    // A refused focus never becomes the form's active control, so the earlier one stays recorded.
    if (!FormsTakeInput()) {
        m_form.FocusRefused();
        return;
    }
    m_form.SetActiveControl(this);
}

void TWinControl::BoundsChanged()
{
    m_peer->SetBounds(BoundsRect());
}

void TWinControl::CaptionChanged()
{
    m_peer->SetCaption(Caption());
}

void TWinControl::SetProperty(std::string_view name, const PropertyValue& value)
{
    static const PropertyTable<TWinControl> properties {
        { "Enabled", [](TWinControl& c, const PropertyValue& v) { c.SetEnabled(v.Bool()); } },
        { "Visible", [](TWinControl& c, const PropertyValue& v) { c.SetVisible(v.Bool()); } },
        { "TabOrder", [](TWinControl& c, const PropertyValue& v) { c.m_tabOrder = v.Int(); } },
        { "TabStop", [](TWinControl& c, const PropertyValue& v) { c.SetTabStop(v.Bool()); } },
    };
    if (!ApplyProperty(properties, *this, name, value))
        TControl::SetProperty(name, value);
}

#pragma once

#include "components/Control.h"
#include "components/Peers.h"

#include <memory>

class TForm;

// A control with a window of its own on a form: it can be enabled or disabled,
// shown or hidden, and take the keyboard focus in tab order. Its owner is the
// form it stands on. Its peer shows it; the state is kept here alone. A
// subclass makes the peer of its kind once it is whole, and attaches it.
class TWinControl : public TControl, public virtual ControlEvents {
public:
    explicit TWinControl(TComponent& owner);
    ~TWinControl() override;

    TForm& Form() const { return m_form; }
    ControlPeer& Peer() const { return *m_peer; }

    bool Enabled() const { return m_enabled; }
    // Setting the value the control already has does nothing at all. Disabling
    // the form's active control leaves the form without one; enabling never
    // moves the focus.
    void SetEnabled(bool enabled);

    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    int TabOrder() const { return m_tabOrder; }
    bool TabStop() const { return m_tabStop; }
    void SetTabStop(bool tabStop);

    // Visible, enabled and a tab stop: a control the focus may move to.
    bool CanFocus() const { return m_visible && m_enabled && m_tabStop; }

    void FocusReceived() override;

    void SetProperty(std::string_view name, const PropertyValue& value) override;

protected:
    friend class TForm;
    // The peer of the form that `owner` is, its window made, for a new
    // control's peer to stand in.
    static FormPeer& ParentPeer(TComponent& owner);
    void AttachPeer(std::unique_ptr<ControlPeer> peer) { m_peer = std::move(peer); }

    // The form made this control its active one, or stopped doing so.
    virtual void ActiveChanged(bool /*active*/) { }

    void BoundsChanged() override;
    void CaptionChanged() override;

private:
    TForm& m_form;
    std::unique_ptr<ControlPeer> m_peer;
    bool m_enabled = true;
    bool m_visible = true;
    int m_tabOrder = 0;
    bool m_tabStop = true;
};

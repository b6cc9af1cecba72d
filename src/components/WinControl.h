#pragma once

#include "components/Control.h"
#include "components/Peers.h"

#include <memory>
#include <string>

class TForm;

// A control with a window of its own on a form: it can be enabled or disabled,
// shown or hidden, and take the keyboard focus in tab order. Its owner is the
// form it stands on. Its peer shows it; the state is kept here alone. A
// subclass makes the peer of its kind once it is whole (MakePeer).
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
    // Makes the peer of the class `kind` on the form, its window made first,
    // and returns it as the peer interface of the kind. The peer reports to
    // this control, so a subclass calls this once it is whole.
    template<typename Peer>
    Peer& MakePeer(const std::string& kind)
    {
        std::unique_ptr<ControlPeer> peer = CreateControlPeer(kind, *this, FormPeerMade());
        auto& made = dynamic_cast<Peer&>(*peer);
        m_peer = std::move(peer);
        return made;
    }

    // The form made this control its active one, or stopped doing so.
    virtual void ActiveChanged(bool /*active*/) { }
    // Enter was pressed while this control is the form's active one. True
    // when it was used up, as a push button presses itself.
    virtual bool EnterPressed() { return false; }

    void BoundsChanged() override;
    void CaptionChanged() override;

private:
    FormPeer& FormPeerMade() const;

    TForm& m_form;
    std::unique_ptr<ControlPeer> m_peer;
    bool m_enabled = true;
    bool m_visible = true;
    int m_tabOrder = 0;
    bool m_tabStop = true;
};

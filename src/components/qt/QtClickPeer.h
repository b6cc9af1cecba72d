#pragma once

#include "components/qt/QtControlPeer.h"

class QAbstractButton;

// What the peer of every kind of control that clicks does alike on Qt: a
// button widget whose text is the caption, whose click is reported, and which
// Press() clicks as the user would.
class QtClickPeer : public QtControlPeer, public virtual ClickPeer {
public:
    using Events = ClickEvents;

    // Takes `button`, made in the form's client area.
    QtClickPeer(ClickEvents& events, QtFormPeer& form, QAbstractButton* button);

    QAbstractButton& Button() const;

    void SetCaption(const std::string& caption) override;
    void Press() override;
    void SetChecked(bool checked) override;
};

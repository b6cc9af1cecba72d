#pragma once

#include "components/qt/QtClickPeer.h"

class QPushButton;

// A push button on Qt. Which button is the default one, the one Enter
// presses, is the form's decision, never Qt's.
class QtButtonPeer final : public QtClickPeer, public ButtonPeer {
public:
    QtButtonPeer(ClickEvents& events, QtFormPeer& form);

    void SetDefault(bool isDefault) override;

private:
    QPushButton& PushButton() const;
};

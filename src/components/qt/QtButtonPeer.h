#pragma once

#include "components/qt/QtControlPeer.h"

class QPushButton;

// A push button on Qt. Which button is the default one, the one Enter
// presses, is the form's decision, never Qt's.
class QtButtonPeer final : public QtControlPeer, public ButtonPeer {
public:
    QtButtonPeer(ButtonEvents& events, QtFormPeer& form);

    void SetCaption(const std::string& caption) override;
    void SetDefault(bool isDefault) override;
    void Press() override;

private:
    QPushButton& Button() const;
};

#pragma once

#include "components/WinControl.h"

class QPushButton;

// A push button. The focused button is the one that Enter and Space press, and
// it is drawn with the heavy default-button frame; the arrow keys move the focus
// on to the next or previous control in tab order. Pressing it calls OnClick.
class TButton final : public TWinControl {
public:
    explicit TButton(TComponent& owner);

    void SetOnClick(TNotifyEvent handler) { m_onClick = std::move(handler); }

    void SetProperty(std::string_view name, const PropertyValue& value) override;

protected:
    void CaptionChanged() override;

private:
    void Click();

    QPushButton& m_button;
    TNotifyEvent m_onClick;
};

#pragma once

#include "components/Control.h"

#include <memory>

class QWidget;
class TForm;

// A control with a window of its own on a form: it can be enabled or disabled,
// shown or hidden, and take the keyboard focus in tab order. Its owner is the
// form it stands on; the widget is a child of that form's client area and goes
// with the control.
class TWinControl : public TControl {
public:
    TWinControl(TComponent& owner, std::unique_ptr<QWidget> widget);
    ~TWinControl() override;

    QWidget& Widget() const { return *m_widget; }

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

    void SetProperty(std::string_view name, const PropertyValue& value) override;

protected:
    void BoundsChanged() override;

private:
    TForm& m_form;
    QWidget* m_widget;
    bool m_enabled = true;
    bool m_visible = true;
    int m_tabOrder = 0;
    bool m_tabStop = true;
};

#include "components/WinControl.h"

#include "components/Exception.h"
#include "components/Form.h"
#include "components/PropertyTable.h"

#include <QWidget>

namespace {

TForm& FormOf(TComponent& owner)
{
    if (auto* form = dynamic_cast<TForm*>(&owner))
        return *form;
    throw Exception("Control has no parent window");
}

}

TWinControl::TWinControl(TComponent& owner, std::unique_ptr<QWidget> widget)
    : TControl(&owner)
    , m_form(FormOf(owner))
    , m_widget(widget.release())
{
    m_widget->setParent(&m_form.ClientArea());
    m_tabOrder = m_form.ControlCount();
}

TWinControl::~TWinControl()
{
    delete m_widget;
}

void TWinControl::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (!enabled && m_form.ActiveControl() == this)
        m_form.LoseActiveControl();
    m_widget->setEnabled(enabled);
}

void TWinControl::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    if (!visible && m_form.ActiveControl() == this)
        m_form.LoseActiveControl();
    m_widget->setVisible(visible);
}

void TWinControl::SetTabStop(bool tabStop)
{
    m_tabStop = tabStop;
    m_widget->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

void TWinControl::BoundsChanged()
{
    const Bounds& b = BoundsRect();
    m_widget->setGeometry(b.left, b.top, b.width, b.height);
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

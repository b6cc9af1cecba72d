#include "components/Button.h"

#include "components/Dispatch.h"
#include "components/Form.h"
#include "components/PropertyTable.h"

#include <QKeyEvent>
#include <QPushButton>

namespace {

class ButtonWidget final : public QPushButton {
public:
    ButtonWidget()
    {
        // An auto-default button becomes the default one while it has the focus:
        // Enter presses it and the style draws it with the heavy frame.
        setAutoDefault(true);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        if (key != Qt::Key_Right && key != Qt::Key_Down && key != Qt::Key_Left && key != Qt::Key_Up) {
            QPushButton::keyPressEvent(event);
            return;
        }
        if (event->modifiers() & Qt::AltModifier) {
            event->ignore();
            return;
        }
        focusNextPrevChild(key == Qt::Key_Right || key == Qt::Key_Down);
    }
};

}

TButton::TButton(TComponent& owner)
    : TWinControl(owner, std::make_unique<ButtonWidget>())
    , m_button(static_cast<QPushButton&>(Widget()))
{
    QObject::connect(&m_button, &QAbstractButton::clicked, &m_button, [this] { Click(); });
}

void TButton::CaptionChanged()
{
    m_button.setText(QString::fromStdString(Caption()));
}

void TButton::Click()
{
    Dispatch([this] {
        if (m_onClick)
            m_onClick(this);
    });
}

void TButton::SetProperty(std::string_view name, const PropertyValue& value)
{
    static const PropertyTable<TButton> properties {
        { "OnClick", [](TButton& b, const PropertyValue& v) { b.SetOnClick(v.root.FindMethod(v.String())); } },
    };
    if (!ApplyProperty(properties, *this, name, value))
        TWinControl::SetProperty(name, value);
}

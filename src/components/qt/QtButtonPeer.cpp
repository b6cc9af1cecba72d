#include "components/Button.h"
#include "components/Form.h"
#include "components/Peers.h"
#include "components/qt/DialogKeys.h"
#include "components/qt/QtFormPeer.h"
#include "components/qt/QtPeers.h"

#include <QKeyEvent>
#include <QPushButton>

namespace {

class ButtonWidget final : public QPushButton {
public:
    ButtonWidget(TButton& button, QWidget& parent)
        : QPushButton(&parent)
        , m_button(button)
    {
        // Which button is the default one is the form's decision.
        setAutoDefault(false);
        connect(this, &QAbstractButton::clicked, this, [this] { m_button.ClickReceived(); });
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto& key = static_cast<QKeyEvent&>(*event);
            if (ForwardDialogKey(m_button.Form(), key))
                return true;
            // Qt would move the focus on an arrow key the form did not take.
            if (IsArrowKey(key)) {
                event->ignore();
                return false;
            }
        }
        return QPushButton::event(event);
    }

    void focusInEvent(QFocusEvent* event) override
    {
        QPushButton::focusInEvent(event);
        m_button.FocusReceived();
    }

private:
    TButton& m_button;
};

class QtButtonPeer final : public ButtonPeer {
public:
    QtButtonPeer(TButton& button, QtFormPeer& form)
        : m_widget(new ButtonWidget(button, form.ClientArea()))
    {
    }

    ~QtButtonPeer() override { delete m_widget; }

    QPushButton& Widget() const { return *m_widget; }

    void SetBounds(const Bounds& b) override { m_widget->setGeometry(b.left, b.top, b.width, b.height); }
    void SetCaption(const std::string& caption) override { m_widget->setText(QString::fromStdString(caption)); }

    void SetEnabled(bool enabled) override
    {
        // The form has decided that the focus goes to the window. Left to
        // itself, Qt would keep the disabled button as the window's focus
        // widget and look for the next one, and the scroll area would scroll
        // to show that one, even in an inactive window.
        QWidget* window = m_widget->window();
        if (!enabled && window->focusWidget() == m_widget)
            window->setFocus(Qt::OtherFocusReason);
        m_widget->setEnabled(enabled);
    }

    void SetVisible(bool visible) override { m_widget->setVisible(visible); }
    void SetTabStop(bool tabStop) override { m_widget->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus); }
    void Focus() override { m_widget->setFocus(Qt::OtherFocusReason); }
    void SetDefault(bool isDefault) override { m_widget->setDefault(isDefault); }
    void Press() override { m_widget->animateClick(); }

private:
    ButtonWidget* m_widget;
};

}

std::unique_ptr<ButtonPeer> CreateButtonPeer(TButton& button, FormPeer& form)
{
    return std::make_unique<QtButtonPeer>(button, static_cast<QtFormPeer&>(form));
}

QWidget& WidgetOf(const TWinControl& control)
{
    return static_cast<QtButtonPeer&>(control.Peer()).Widget();
}

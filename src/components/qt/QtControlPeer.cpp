#include "components/qt/QtControlPeer.h"

#include "components/ControlKinds.h"
#include "components/qt/DialogKeys.h"
#include "components/qt/QtFormPeer.h"

#include <QKeyEvent>
#include <QWidget>

QtControlPeer::QtControlPeer(ControlEvents& events, QtFormPeer& form, QWidget* widget)
    : m_events(events)
    , m_form(form)
    , m_widget(widget)
{
    m_widget->installEventFilter(this);
}

QtControlPeer::~QtControlPeer()
{
    m_widget->removeEventFilter(this);
    delete m_widget;
}

void QtControlPeer::SetBounds(const Bounds& b)
{
    m_widget->setGeometry(b.left, b.top, b.width, b.height);
}

void QtControlPeer::SetEnabled(bool enabled)
{
    // A control that is disabled has given up the form's focus already: the
    // form holds it on the window itself. Qt keeps a focus widget of its own
    // per window, and would move it on to the next control, scrolling the
    // client area to show that one, even in an inactive window. So Qt's is
    // put where the form's is.
    QWidget* window = m_widget->window();
    if (!enabled && window->focusWidget() == m_widget)
        window->setFocus(Qt::OtherFocusReason);
    m_widget->setEnabled(enabled);
}

void QtControlPeer::SetVisible(bool visible)
{
    m_widget->setVisible(visible);
}

void QtControlPeer::SetTabStop(bool tabStop)
{
    m_widget->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

void QtControlPeer::Focus()
{
    m_widget->setFocus(Qt::OtherFocusReason);
}

bool QtControlPeer::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        m_events.FocusReceived();
    } else if (event->type() == QEvent::KeyPress) {
        auto& key = static_cast<QKeyEvent&>(*event);
        if (const auto press = DialogKeyOf(key); press && m_form.Events().DialogKeyReceived(press->key, press->shift))
            return true;
        // Qt would move the focus on an arrow key that the form did not take;
        // the key goes on to the window unused.
        if (IsArrowKey(key)) {
            event->ignore();
            return true;
        }
    }
    return false;
}

QWidget& WidgetOf(const ControlPeer& control)
{
    return dynamic_cast<const QtControlPeer&>(control).Widget();
}

std::unique_ptr<ControlPeer> CreateControlPeer(const std::string& kind, ControlEvents& events, FormPeer& form)
{
    return ControlKinds<QtFormPeer>::Make(kind, events, form);
}

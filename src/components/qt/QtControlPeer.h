#pragma once

#include "components/Peers.h"

#include <QObject>

class QWidget;
class QtFormPeer;

// What the peer of every kind of control does alike on Qt: it owns the
// control's widget in the form's client area, carries out the state that all
// controls share, and reports the focus and the keys that reach the widget.
// A kind of control adds what only it has.
class QtControlPeer : public QObject, public virtual ControlPeer {
public:
    // Takes `widget`, made in the form's client area.
    QtControlPeer(ControlEvents& events, QtFormPeer& form, QWidget* widget);
    ~QtControlPeer() override;

    QWidget& Widget() const { return *m_widget; }

    void SetBounds(const Bounds& bounds) override;
    void SetEnabled(bool enabled) override;
    void SetVisible(bool visible) override;
    void SetTabStop(bool tabStop) override;
    void Focus() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ControlEvents& m_events;
    QtFormPeer& m_form;
    QWidget* m_widget;
};

// The widget that shows a control, for tests that look at it.
QWidget& WidgetOf(const ControlPeer& control);

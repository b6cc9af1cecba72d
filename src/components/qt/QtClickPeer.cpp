/*
 * Carries a button widget's clicks to the control's events, and the control's caption, press and
 * checked state to the widget.
 */
#include "components/qt/QtClickPeer.h"

#include <QAbstractButton>

QtClickPeer::QtClickPeer(ClickEvents& events, QtFormPeer& form, QAbstractButton* button)
    : QtControlPeer(events, form, button)
{
    QObject::connect(button, &QAbstractButton::clicked, this, [&events] { events.ClickReceived(); });
}

QAbstractButton& QtClickPeer::Button() const
{
    // The widget given above.
    return static_cast<QAbstractButton&>(Widget());
}

void QtClickPeer::SetCaption(const std::string& caption)
{
    Button().setText(QString::fromStdString(caption));
}

void QtClickPeer::Press()
{
    // The click follows a short moment shown pressed, so ClickReceived has not run yet when this
    // returns.
    Button().animateClick();
}

void QtClickPeer::SetChecked(bool checked)
{
    if (Button().isCheckable())
        Button().setChecked(checked);
}

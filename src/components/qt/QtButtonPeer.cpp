#include "components/qt/QtButtonPeer.h"

#include "components/qt/QtFormPeer.h"

#include <QPushButton>

QtButtonPeer::QtButtonPeer(ButtonEvents& events, QtFormPeer& form)
    : QtControlPeer(events, form, new QPushButton(&form.ClientArea()))
{
    Button().setAutoDefault(false);
    QObject::connect(&Button(), &QAbstractButton::clicked, this, [&events] { events.ClickReceived(); });
}

QPushButton& QtButtonPeer::Button() const
{
    // The widget made above.
    return static_cast<QPushButton&>(Widget());
}

void QtButtonPeer::SetCaption(const std::string& caption)
{
    Button().setText(QString::fromStdString(caption));
}

void QtButtonPeer::SetDefault(bool isDefault)
{
    Button().setDefault(isDefault);
}

void QtButtonPeer::Press()
{
    Button().animateClick();
}

std::unique_ptr<ButtonPeer> CreateButtonPeer(ButtonEvents& events, FormPeer& form)
{
    return std::make_unique<QtButtonPeer>(events, static_cast<QtFormPeer&>(form));
}

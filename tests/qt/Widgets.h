#pragma once

// The widgets behind a form and its controls, for tests that look at them.

#include "components/Form.h"
#include "components/WinControl.h"
#include "components/qt/QtControlPeer.h"
#include "components/qt/QtFormPeer.h"

inline QWidget& WindowOf(const TForm& form)
{
    return WindowOf(form.Peer());
}

inline QWidget& WidgetOf(const TWinControl& control)
{
    return WidgetOf(control.Peer());
}

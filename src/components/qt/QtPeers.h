#pragma once

// What the rest of the Qt build may know of the Qt peers: the widgets that
// show a form and its controls, for the application shell and for tests that
// look at the real widgets.

class QWidget;
class TForm;
class TWinControl;

QWidget& WindowOf(const TForm& form);
QWidget& WidgetOf(const TWinControl& control);

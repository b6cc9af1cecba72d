#pragma once

#include <string>

class QWidget;

// What other programs see of a window beyond its title: its window class. The
// X11 implementation does nothing on other Qt platforms.
void SetWindowClass(QWidget& window, const std::string& instance, const std::string& className);

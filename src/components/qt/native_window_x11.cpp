#include "components/qt/NativeWindow.h"

#include <QGuiApplication>
#include <QWidget>
#include <xcb/xcb.h>

void SetWindowClass(QWidget& window, const std::string& instance, const std::string& className)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return;
    // WM_CLASS is two strings, each ending in a NUL byte. Qt sets it when it
    // creates the window, so it must be replaced before the window is mapped.
    std::string value = instance;
    value.push_back('\0');
    value += className;
    value.push_back('\0');
    xcb_connection_t* connection = x11->connection();
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()),
                        XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, static_cast<uint32_t>(value.size()), value.data());
    xcb_flush(connection);
}

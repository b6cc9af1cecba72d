#include "components/qt/NativeWindow.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie
        = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    // xcb hands the reply over to be freed with free().
    const std::unique_ptr<xcb_intern_atom_reply_t, void (*)(void*)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), std::free);
    return reply ? reply->atom : xcb_atom_t { XCB_ATOM_NONE };
}

// Takes WM_DELETE_WINDOW for one window off the event stream before Qt sees
// it, while a modal window blocks that window: Qt would drop it then.
class X11CloseRequestWatch final : public CloseRequestWatch, public QAbstractNativeEventFilter {
public:
    X11CloseRequestWatch(QWidget& window, xcb_connection_t* connection, std::function<void()> closeRequested)
        : m_window(&window)
        , m_closeRequested(std::move(closeRequested))
        , m_protocols(InternAtom(connection, "WM_PROTOCOLS"))
        , m_deleteWindow(InternAtom(connection, "WM_DELETE_WINDOW"))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~X11CloseRequestWatch() override
    {
        if (QCoreApplication* application = QCoreApplication::instance())
            application->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t" || !m_window || m_protocols == XCB_ATOM_NONE)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->format != 32 || client->type != m_protocols || client->data.data32[0] != m_deleteWindow
            || client->window != static_cast<xcb_window_t>(m_window->winId()) || !Blocked())
            return false;
        m_closeRequested();
        return true;
    }

private:
    // Whether a modal window other than this one stands: every modal window
    // of the program is modal to the whole application.
    bool Blocked() const
    {
        const QWindow* modal = QGuiApplication::modalWindow();
        return modal && modal != m_window->windowHandle();
    }

    QPointer<QWidget> m_window;
    std::function<void()> m_closeRequested;
    xcb_atom_t m_protocols;
    xcb_atom_t m_deleteWindow;
};

class NoCloseRequestWatch final : public CloseRequestWatch { };

}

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

std::unique_ptr<CloseRequestWatch> WatchCloseRequests(QWidget& window, std::function<void()> closeRequested)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return std::make_unique<NoCloseRequestWatch>();
    return std::make_unique<X11CloseRequestWatch>(window, x11->connection(), std::move(closeRequested));
}

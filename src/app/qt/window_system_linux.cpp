#include "app/qt/WindowSystem.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QStringList>
#include <xcb/xcb.h>

#include <atomic>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <poll.h>
#include <set>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// What the handler of the toolkit's messages goes by. The toolkit calls that
// handler with nothing of the program's, so this lives as long as the
// process; it is filled in once, before the handler is installed.
struct DisplayWatch {
    // The toolkit's own handler, which ours passes the messages on to.
    QtMessageHandler toolkitMessages = nullptr;
    // The toolkit's own filter of its logging categories, which applies the
    // user's logging rules (QT_LOGGING_RULES, qtlogging.ini). Set before ours
    // is installed, and never again; ours runs on whichever thread makes a
    // category, and the toolkit's own lock between the two is one that the
    // thread sanitizer cannot see, so it is handed over as an atomic.
    std::atomic<QLoggingCategory::CategoryFilter> rules = nullptr;
    // A connection to the compositor handed over to the program (below), as
    // found before the toolkit started; -1 if none was.
    int handedOverConnection = -1;
    // On Wayland, the toolkit's connection to the compositor; -1 elsewhere.
    int compositorConnection = -1;
    // The categories whose warnings, or criticals, the user's rules hide.
    std::mutex hiddenMutex;
    std::set<std::string> warningsHidden;
    std::set<std::string> criticalsHidden;
};

DisplayWatch& Watch()
{
    // Never freed: the toolkit's threads may log until the process is gone,
    // after the static objects have been destroyed.
    static DisplayWatch& watch = *new DisplayWatch;
    return watch;
}

// Where a Wayland client connects to its compositor, as the client library
// finds it; empty where it finds none. WAYLAND_DISPLAY set but empty names
// the runtime directory itself, where no compositor listens.
std::string WaylandSocketPath()
{
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (display && !*display)
        return {};
    std::string name = display ? display : "wayland-0";
    if (name.front() == '/')
        return name;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime ? std::string(runtime) + '/' + name : std::string();
}

// The platforms that the toolkit tries in turn, each with its arguments: those
// that QT_QPA_PLATFORM names, or else the toolkit's own choice. That choice
// (Qt 6.4; the later versions' code comes to the same list) puts Wayland first
// where the environment says that this is a Wayland session: WAYLAND_DISPLAY
// is set, even to nothing, or XDG_SESSION_TYPE is "wayland" exactly.
// Otherwise it is X11 alone: DISPLAY and the desktop (XDG_CURRENT_DESKTOP)
// change nothing, and a compositor that answers at wayland-0 when nothing
// names it, as over ssh to a machine with a Wayland desktop open, is never
// tried.
QStringList ToolkitPlatforms()
{
    const QString chosen = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!chosen.isEmpty())
        return chosen.split(u';', Qt::SkipEmptyParts);
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland")
        return { QStringLiteral("wayland"), QStringLiteral("xcb") };
    return { QStringLiteral("xcb") };
}

// Whether the other end of a connection has closed it.
bool HungUp(int connection)
{
    pollfd polled { connection, POLLRDHUP, 0 };
    return ::poll(&polled, 1, 0) == 1 && (polled.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// A connection to the compositor that whoever started the program made for it,
// as a compositor does for a program that it starts itself: its descriptor's
// number in WAYLAND_SOCKET. The client library takes it in place of any
// socket that WAYLAND_DISPLAY names, and clears the variable as it does; so it
// is read before the toolkit starts. -1 if none is handed over, or if what is
// named is not a socket.
int HandedOverConnection()
{
    const char* handed = std::getenv("WAYLAND_SOCKET");
    if (!handed)
        return -1;
    const std::string_view text(handed);
    int connection = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), connection);
    if (error != std::errc() || end != text.data() + text.size() || connection < 0)
        return -1;
    int type = 0;
    socklen_t length = sizeof type;
    if (::getsockopt(connection, SOL_SOCKET, SO_TYPE, &type, &length) != 0)
        return -1;
    return connection;
}

// The toolkit does not hand out its connection, so it is found among the
// process's sockets as the one whose other end is the compositor's socket.
int FindCompositorConnection()
{
    const std::string path = WaylandSocketPath();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_un peer {};
        socklen_t length = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 && peer.sun_family == AF_UNIX
            && length > offsetof(sockaddr_un, sun_path)
            && std::string_view(peer.sun_path, ::strnlen(peer.sun_path, sizeof peer.sun_path)) == path)
            return fd;
    }
    return -1;
}

bool XServerAnswers()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

bool CompositorAnswers()
{
    if (Watch().handedOverConnection >= 0)
        return !HungUp(Watch().handedOverConnection);
    const std::string path = WaylandSocketPath();
    sockaddr_un address {};
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}

bool DisplayGone()
{
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return xcb_connection_has_error(x11->connection()) != 0;
    // The compositor has closed its end: it is gone.
    return Watch().compositorConnection >= 0 && HungUp(Watch().compositorConnection);
}

// Whether the user's logging rules hide a message of this type and category.
bool HiddenByRules(QtMsgType type, const char* category)
{
    if (type != QtWarningMsg && type != QtCriticalMsg)
        return false;
    DisplayWatch& watch = Watch();
    const std::lock_guard lock(watch.hiddenMutex);
    const std::set<std::string>& hidden = type == QtWarningMsg ? watch.warningsHidden : watch.criticalsHidden;
    return hidden.contains(category ? category : "default");
}

// The toolkit's warning that the display has gone is what tells the program
// so, and the user's logging rules may hide warnings: this filter, after the
// rules, notes what they hide and lets warnings and criticals through to the
// handler below, which drops what the rules hid.
void AfterTheRules(QLoggingCategory* category)
{
    DisplayWatch& watch = Watch();
    watch.rules.load(std::memory_order_acquire)(category);
    {
        const std::lock_guard lock(watch.hiddenMutex);
        const std::string name = category->categoryName();
        if (category->isWarningEnabled())
            watch.warningsHidden.erase(name);
        else
            watch.warningsHidden.insert(name);
        if (category->isCriticalEnabled())
            watch.criticalsHidden.erase(name);
        else
            watch.criticalsHidden.insert(name);
    }
    category->setEnabled(QtWarningMsg, true);
    category->setEnabled(QtCriticalMsg, true);
}

// The toolkit says why before it ends the program for a lost display. It may
// say so from its own reading thread, so what runs here takes no lock but its
// own, briefly, and calls nothing of the toolkit's while holding it.
void OnToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && DisplayGone()) {
        // Nothing is left to show and nothing was ever written, so there is
        // nothing to put away either: the session is over.
        ::_exit(0);
    }
    if (HiddenByRules(type, context.category))
        return;
    Watch().toolkitMessages(type, context, message);
}

}

void PreferX11WhereReachable()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    // Where the toolkit would try Wayland first, it is asked for X11 first:
    // X11 if the display answers, else Wayland. Where it would try X11 alone,
    // that stays its choice.
    if (ToolkitPlatforms().contains(u"wayland"))
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
}

bool DisplayReachable()
{
    Watch().handedOverConnection = HandedOverConnection();
    // The toolkit tries the platforms in turn, and aborts the program when
    // none of them starts.
    for (const QString& platform : ToolkitPlatforms()) {
        const QString name = platform.section(u':', 0, 0);
        if (name == u"xcb" ? XServerAnswers() : name.startsWith(u"wayland") ? CompositorAnswers() : true)
            return true;
    }
    return false;
}

void EndWithTheDisplay()
{
    if (QGuiApplication::platformName() == u"wayland")
        Watch().compositorConnection = Watch().handedOverConnection >= 0 ? Watch().handedOverConnection
                                                                          : FindCompositorConnection();
    Watch().toolkitMessages = qInstallMessageHandler(OnToolkitMessage);
    // Installing a filter hands back the one before; the toolkit's own is put
    // back for the moment in between. Installing ours runs it over every
    // category there is already.
    Watch().rules.store(QLoggingCategory::installFilter(nullptr), std::memory_order_release);
    QLoggingCategory::installFilter(AfterTheRules);
}

bool WindowSystemGroupsWindows()
{
    return QGuiApplication::platformName() == u"xcb";
}

bool ToolkitDrawsTitleBars()
{
    return QGuiApplication::platformName() == u"wayland";
}

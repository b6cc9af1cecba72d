#include "app/ApplicationShell.h"
#include "app/qt/SessionEnd.h"
#include "app/qt/WindowSystem.h"
#include "components/Dispatch.h"
#include "components/Exception.h"
#include "components/qt/QtFormPeer.h"
#include "icons/MAINICON.xpm"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <ranges>
#include <vector>

namespace {

// Catches what escapes the handling of any event, so that a failure anywhere in
// the loop is reported and the loop goes on.
class GuardedApplication final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            HandleFailure(std::current_exception());
            return false;
        }
    }
};

// A window manager draws the caption in a bold face of about the application's
// size, between the window's icon and its buttons; a box narrower than that
// shows its caption cut short. So the box is made wide enough for it, as the
// system's own message boxes are on Windows.
void WidenForCaption(QMessageBox& box, const QString& caption)
{
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    // The icon and three buttons, each about as wide as the title bar is high.
    const int titleBarHeight = metrics.height() + 8;
    const int width = metrics.horizontalAdvance(caption) + 4 * titleBarHeight + 2 * metrics.averageCharWidth();
    if (auto* layout = qobject_cast<QGridLayout*>(box.layout()))
        layout->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), layout->rowCount(), 0,
                        1, layout->columnCount());
}

// Where the toolkit draws the title bars, a report must not block the program's
// other windows the toolkit's way, or the main window's close box would do
// nothing while one stands. There the reports that stand are kept here, and
// input to every window but the newest of them is held back instead, as the
// toolkit's modality would: the main window still takes no clicks or keys,
// and its close still gets through. Such a report runs no loop of its own,
// so any of them can be answered first, by its own close box, say.
class StandingReports final : public QObject {
public:
    ~StandingReports() override
    {
        for (const Report& report : m_reports)
            delete report.box.data();
    }

    QWidget* Newest() const { return m_reports.empty() ? nullptr : m_reports.back().box.data(); }

    // Takes the box, shows it and returns; calls `dismissed` once the box is
    // answered. Each box is a window of the main window's own, rather than
    // of the report before it: the toolkit hides a window's own windows with
    // it, and here any report may be answered first.
    void Show(std::unique_ptr<QMessageBox> box, std::function<void()> dismissed)
    {
        QMessageBox* shown = box.release();
        shown->setWindowModality(Qt::NonModal);
        m_reports.push_back({ shown, std::move(dismissed) });
        QObject::connect(shown, &QDialog::finished, this, [this, shown] { Answered(shown); });
        shown->show();
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        const QWidget* newest = Newest();
        if (!newest || !IsInput(event->type()))
            return false;
        // Input arrives first at the toolkit's window and then at the widget
        // under the pointer or with the focus; either is let through only in
        // the newest report.
        if (const auto* widget = qobject_cast<QWidget*>(receiver))
            return widget->window() != newest;
        if (const auto* window = qobject_cast<QWindow*>(receiver))
            return window != newest->windowHandle();
        return false;
    }

private:
    struct Report {
        // Gone already if the main window went first.
        QPointer<QMessageBox> box;
        std::function<void()> dismissed;
    };

    void Answered(QMessageBox* box)
    {
        const auto report = std::ranges::find(m_reports, box, [](const Report& r) { return r.box.data(); });
        if (report == m_reports.end())
            return;
        const std::function<void()> dismissed = std::move(report->dismissed);
        m_reports.erase(report);
        // Its signal is still being sent.
        box->deleteLater();
        dismissed();
    }

    static bool IsInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Enter:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
            return true;
        default:
            return false;
        }
    }

    std::vector<Report> m_reports;
};

// A report's box, with a stop icon and OK.
std::unique_ptr<QMessageBox> StopBox(const std::string& caption, const std::string& text,
                                   std::optional<QIcon>& okIcon, QWidget* parent = nullptr)
{
    QString shown = QString::fromStdString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QString title = QString::fromStdString(caption);
    auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, title, shown, QMessageBox::Ok, parent);
    // A message is shown as it is, never read as markup.
    box->setTextFormat(Qt::PlainText);
    // Every report's OK button shows one and the same icon. A new box gets a
    // new icon from the style, and painting it leaves a scaled copy in Qt's
    // application-wide pixmap cache under a key of that icon alone, which
    // nothing asks for again: about 1.9 KB a report, until the cache is full.
    if (QAbstractButton* ok = box->button(QMessageBox::Ok); ok && !ok->icon().isNull()) {
        if (!okIcon)
            okIcon = ok->icon();
        ok->setIcon(*okIcon);
    }
    WidenForCaption(*box, title);
    return box;
}

// Shows a report, application-modal, as a report is on the window systems
// whose close gets through a modal window, and returns once it is answered.
void RunStopBox(QMessageBox& box)
{
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

// A window that was active, if it is still shown by the time it is wanted.
class QtActiveWindow final : public ActiveWindow {
public:
    explicit QtActiveWindow(QWidget* window) : m_window(window) { }

    void Activate() override
    {
        if (m_window && m_window->isVisible())
            m_window->activateWindow();
    }

private:
    QPointer<QWidget> m_window;
};

// The application on Qt: the toolkit's application with no arguments given to
// it, and an unmapped application window that bears the title. Reports block
// the program's windows rather than disable them, so that the buttons keep
// showing their true states, also to screen readers.
class QtApplicationShell final : public ApplicationShell {
public:
    explicit QtApplicationShell(ApplicationEvents& events)
        : m_events(events)
    {
        // Positions and sizes are laid out in device pixels and scaled to the
        // screen by the forms themselves; the toolkit must not scale them again.
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
        PreferX11WhereReachable();
        // Without a display the toolkit would abort the program with a core
        // dump; a terminal without one (ssh without forwarding) deserves a
        // plain answer.
        if (!DisplayReachable()) {
            std::fputs("flagwatch: no display could be reached: no X server and no Wayland compositor answers\n",
                       stderr);
            throw EOutOfResources("No display");
        }
        HoldSessionEndSignals();
        // The program takes no arguments, so the toolkit is given none to parse.
        m_argv[0] = m_programName.data();
        m_qt = std::make_unique<GuardedApplication>(m_argc, m_argv);
        EndWithTheDisplay();
        WatchSessionEnd([this] { m_events.SessionEnding(); });
        if (ToolkitDrawsTitleBars()) {
            m_standing = std::make_unique<StandingReports>();
            m_qt->installEventFilter(m_standing.get());
        }
        // On Wayland the windows bear the desktop entry's id, by which a dock
        // finds the launcher's icon and name and groups them under it.
        QGuiApplication::setDesktopFileName(QStringLiteral(FLAGWATCH_APP_ID));
        QApplication::setQuitOnLastWindowClosed(false);
        // Built in as data rather than read as a resource: reading it would
        // load the image plugins for every format Qt knows.
        QApplication::setWindowIcon(QIcon(QPixmap(MAINICON)));
        m_applicationWindow = std::make_unique<QWidget>();
    }

    void SetTitle(const std::string& title) override
    {
        const QString text = QString::fromStdString(title);
        // The window class's instance name is the application's name.
        QCoreApplication::setApplicationName(text);
        m_applicationWindow->setWindowTitle(text);
    }

    // The application window is never mapped: a task bar names the program
    // by the main window's icon name instead, and shows the main window
    // itself as the program's entry.
    void AdoptMainForm(FormPeer& mainForm) override
    {
        WindowOf(mainForm).setWindowIconText(m_applicationWindow->windowTitle());
    }

    void ShowApplication() override { }

    void MinimizeApplication(FormPeer& mainForm) override { mainForm.Show(TWindowState::wsMinimized); }

    // The window manager restores the main window itself.
    void RestoreApplication() override { }

    void Run() override { QApplication::exec(); }

    void Quit() override
    {
        // Ends every running loop, those of standing reports included.
        QCoreApplication::exit(0);
    }

    void RunAfterHandler(std::function<void()> action) override
    {
        // A report runs its own loop; started from inside an event handler it
        // would hold that handler, and a Qt timer does not fire again while its
        // handler runs. So it starts once the handler has returned.
        QMetaObject::invokeMethod(m_qt.get(), std::move(action), Qt::QueuedConnection);
    }

    void CancelMouseCapture() override
    {
        if (QWidget* grabber = QWidget::mouseGrabber())
            grabber->releaseMouse();
    }

    std::unique_ptr<ActiveWindow> ActiveWindowNow() override
    {
        return std::make_unique<QtActiveWindow>(QApplication::activeWindow());
    }

    void ShowFailureReport(const std::string& caption, const std::string& text, FormPeer* mainForm,
                           std::function<void()> dismissed) override
    {
        if (m_standing) {
            m_standing->Show(StopBox(caption, text, m_okIcon, mainForm ? &WindowOf(*mainForm) : nullptr),
                             std::move(dismissed));
            return;
        }
        const std::unique_ptr<QMessageBox> box
            = StopBox(caption, text, m_okIcon, WindowSystemGroupsWindows() ? nullptr : ReportParent(mainForm));
        RunStopBox(*box);
        dismissed();
    }

    void ShowLastChanceReport(const std::string& caption, const std::string& text) override
    {
        RunStopBox(*StopBox(caption, text, m_okIcon));
    }

private:
    // The window that a report stands in front of: the newest report, or the
    // main window under the first one.
    QWidget* ReportParent(FormPeer* mainForm) const
    {
        if (QWidget* report = QApplication::activeModalWidget())
            return report;
        return mainForm ? &WindowOf(*mainForm) : nullptr;
    }

    ApplicationEvents& m_events;
    int m_argc = 1;
    std::string m_programName = "flagwatch";
    char* m_argv[2] {};
    std::unique_ptr<QApplication> m_qt;
    // Where the toolkit draws the title bars: the reports that stand.
    std::unique_ptr<StandingReports> m_standing;
    std::unique_ptr<QWidget> m_applicationWindow;
    // The icon that every report's OK button shares; it goes before the toolkit.
    std::optional<QIcon> m_okIcon;
};

}

std::unique_ptr<ApplicationShell> CreateApplicationShell(ApplicationEvents& events)
{
    return std::make_unique<QtApplicationShell>(events);
}

#include "app/Application.h"

#include "app/ApplicationTitle.h"
#include "app/CodeLocation.h"
#include "app/ProgramFile.h"
#include "app/ReportText.h"
#include "app/Reports.h"
#include "components/ComponentClasses.h"
#include "components/Dispatch.h"
#include "components/Form.h"
#include "icons/MAINICON.xpm"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

TApplication* Application = nullptr;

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

}

TApplication::TApplication()
    : TComponent(nullptr)
{
    // Positions and sizes are laid out in device pixels and scaled to the
    // screen by the forms themselves; the toolkit must not scale them again.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    // The program takes no arguments, so the toolkit is given none to parse.
    m_programName = "flagwatch";
    m_argv[0] = m_programName.data();
    m_qt = std::make_unique<GuardedApplication>(m_argc, m_argv);
    QApplication::setQuitOnLastWindowClosed(false);

    const QString title = QString::fromStdString(ApplicationTitle(ProgramFilePath()));
    QCoreApplication::setApplicationName(title);
    // Built in as data rather than read as a resource: reading it would load the
    // image plugins for every format Qt knows.
    QApplication::setWindowIcon(QIcon(QPixmap(MAINICON)));
    m_applicationWindow = std::make_unique<QWidget>();
    m_applicationWindow->setWindowTitle(title);

    RegisterComponents(ComponentClasses());
    SetFailureHandler([this](std::exception_ptr failure) { HandleException(failure); });
    Application = this;
}

TApplication::~TApplication()
{
    SetFailureHandler(nullptr);
    // The forms go first, their timers with them, while the toolkit still runs.
    DestroyComponents();
    m_applicationWindow.reset();
    Application = nullptr;
}

void TApplication::SetMainForm(TForm& form)
{
    m_mainForm = &form;
    form.SetOnClose([this](TComponent*) { Terminate(); });
}

void TApplication::Run(StartShowState state)
{
    if (!m_mainForm)
        return;
    if (state == StartShowState::Maximized)
        m_mainForm->SetWindowState(TWindowState::wsMaximized);
    else if (state == StartShowState::Minimized)
        m_mainForm->SetWindowState(TWindowState::wsMinimized);
    // A task bar names the program by the main window's icon name.
    m_mainForm->Window().setWindowIconText(m_applicationWindow->windowTitle());
    m_mainForm->Show();
    if (!m_terminated)
        QApplication::exec();
}

void TApplication::Terminate()
{
    m_terminated = true;
    // Ends every running loop, those of standing reports included.
    QCoreApplication::exit(0);
}

void TApplication::HandleException(std::exception_ptr failure)
{
    if (m_terminated || m_queuedReports + m_standingReports >= MaxStandingReports)
        return;
    // The report runs its own loop; started from inside an event handler it
    // would hold that handler, and a timer does not fire again while its
    // handler runs. So it starts once the handler has returned.
    ++m_queuedReports;
    QMetaObject::invokeMethod(
        m_qt.get(),
        [this, failure] {
            --m_queuedReports;
            ShowException(failure);
        },
        Qt::QueuedConnection);
}

void TApplication::ShowException(std::exception_ptr failure)
{
    if (m_terminated)
        return;
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();

    const QPointer<QWidget> previouslyActive = QApplication::activeWindow();
    ++m_standingReports;
    try {
        const FailureInfo info = DescribeFailure(failure);
        ShowStopBox(m_applicationWindow->windowTitle().toStdString(), FailureReportText(info.message));
    } catch (...) {
        // Even a report that could not be shown must give the program back.
    }
    --m_standingReports;
    if (previouslyActive && previouslyActive->isVisible() && !m_terminated)
        previouslyActive->activateWindow();
}

void TApplication::ShowLastChanceReport(std::exception_ptr failure)
{
    const FailureInfo info = DescribeFailure(failure);
    const CodeLocation location = LocateCode(info.raisedAt);
    ShowStopBox("Application Error", LastChanceReportText(info.className, location.moduleFileName, location.offset,
                                                           info.message));
}

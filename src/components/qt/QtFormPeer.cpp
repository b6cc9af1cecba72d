#include "components/qt/QtFormPeer.h"

#include "components/qt/DialogKeys.h"
#include "components/qt/NativeWindow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Screen readers announce a form as a frame with its caption; without this, a
// plain top-level widget shows as an anonymous filler.
QAccessibleInterface* AccessibleForm(const QString& className, QObject* object)
{
    if (className == u"FormWindow" && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

// Once per process. Where the designed typeface is missing, a face with the
// same text height at the designed size stands in, so that nothing has to be
// rescaled; and forms get their accessible interface.
void SetUpOnce()
{
    static const bool once = [] {
        QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"));
        QAccessible::installFactory(AccessibleForm);
        return true;
    }();
    (void)once;
}

}

FormWindow::FormWindow(QtFormPeer& peer)
    : m_peer(peer)
{
}

bool FormWindow::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        if (const auto press = DialogKeyOf(static_cast<QKeyEvent&>(*event));
            press && m_peer.Events().DialogKeyReceived(press->key, press->shift))
            return true;
    }
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate)
        m_peer.Events().ActivationReceived();
    return handled;
}

void FormWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    m_peer.Events().CloseRequested();
}

bool FormWindow::focusNextPrevChild(bool)
{
    // Where the focus goes is the form's decision, never Qt's: not on Tab,
    // and not when the window is activated with no control focused.
    return true;
}

bool FormWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose)
        m_peer.FitFrame();
    return false;
}

QtFormPeer::QtFormPeer(FormEvents& events)
    : m_events(events)
    , m_window(std::make_unique<FormWindow>(*this))
{
    SetUpOnce();
    auto* scrollArea = new QScrollArea(m_window.get());
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setFocusPolicy(Qt::NoFocus);
    scrollArea->setWidgetResizable(true);
    scrollArea->viewport()->setBackgroundRole(QPalette::Window);
    m_clientArea = new QWidget;
    m_clientArea->setBackgroundRole(QPalette::Window);
    scrollArea->setWidget(m_clientArea);

    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The window takes any size the window manager allows; the client area
    // scrolls when it is too small.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(scrollArea);
}

QtFormPeer::~QtFormPeer() = default;

void QtFormPeer::CreateHandle(const std::string& className)
{
    // The native window itself is made when the form is first shown, with
    // the window class set before it is mapped.
    m_className = className;
}

void QtFormPeer::SetBounds(const Bounds& outer)
{
    m_bounds = outer;
    m_window->move(outer.left, outer.top);
    m_window->resize(outer.width, outer.height);
}

void QtFormPeer::SetCaption(const std::string& caption)
{
    m_window->setWindowTitle(QString::fromStdString(caption));
}

void QtFormPeer::SetFont(const TFont& font)
{
    QFont qfont(QString::fromStdString(font.name));
    // A negative height is the character height without internal leading,
    // which is what a pixel size is.
    qfont.setPixelSize(std::max(1, std::abs(font.height)));
    qfont.setBold(font.bold);
    qfont.setItalic(font.italic);
    qfont.setUnderline(font.underline);
    qfont.setStrikeOut(font.strikeOut);
    m_window->setFont(qfont);
}

int QtFormPeer::TextHeight() const
{
    // The height of a line of text in the font, which is what the height of
    // the text "0" measures as: ascent plus descent.
    return QFontMetrics(m_window->font()).height();
}

int QtFormPeer::ScreenDensity() const
{
    return qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchY());
}

void QtFormPeer::SetScrollRange(int right, int bottom)
{
    m_clientArea->setMinimumSize(right, bottom);
}

void QtFormPeer::Show(TWindowState state)
{
    m_window->winId();
    SetWindowClass(*m_window, QCoreApplication::applicationName().toStdString(), m_className);
    if (!m_closeRequests)
        m_closeRequests = WatchCloseRequests(*m_window, [this] { m_events.CloseRequested(); });
    m_window->windowHandle()->installEventFilter(m_window.get());
    switch (state) {
    case TWindowState::wsMaximized:
        m_window->showMaximized();
        break;
    case TWindowState::wsMinimized:
        m_window->setAttribute(Qt::WA_ShowWithoutActivating);
        m_window->showMinimized();
        m_window->setAttribute(Qt::WA_ShowWithoutActivating, false);
        break;
    case TWindowState::wsNormal:
        m_window->show();
        break;
    }
}

void QtFormPeer::ShowAgain()
{
    m_window->show();
    m_window->activateWindow();
}

void QtFormPeer::Hide()
{
    m_window->hide();
}

bool QtFormPeer::IsVisible() const
{
    return m_window->isVisible();
}

bool QtFormPeer::IsActive() const
{
    return m_window->isActiveWindow();
}

void QtFormPeer::FocusWindow()
{
    m_window->setFocus(Qt::OtherFocusReason);
}

void QtFormPeer::FitFrame()
{
    // The description gives the outer size, frame included, but the frame is
    // the window manager's and known only once it has framed the window. A
    // window that starts maximised or minimised is fitted when it is first
    // seen in its normal state.
    if (m_frameFitted || m_window->isMaximized() || m_window->isMinimized() || m_window->isFullScreen())
        return;
    m_frameFitted = true;
    m_window->windowHandle()->removeEventFilter(m_window.get());
    const QMargins frame = m_window->windowHandle()->frameMargins();
    m_window->resize(m_bounds.width - frame.left() - frame.right(), m_bounds.height - frame.top() - frame.bottom());
}

std::unique_ptr<FormPeer> CreateFormPeer(FormEvents& events)
{
    return std::make_unique<QtFormPeer>(events);
}

QWidget& WindowOf(const FormPeer& form)
{
    return static_cast<const QtFormPeer&>(form).Window();
}

#include "components/Form.h"

#include "components/Dispatch.h"
#include "components/Exception.h"
#include "components/NativeWindow.h"
#include "components/PropertyTable.h"
#include "components/WinControl.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonValue>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>

class FormWindow final : public QWidget {
    Q_OBJECT
public:
    explicit FormWindow(TForm& form)
        : m_form(form)
    {
    }

protected:
    bool event(QEvent* event) override
    {
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::WindowActivate)
            m_form.Activated();
        return handled;
    }

    void closeEvent(QCloseEvent* event) override
    {
        event->accept();
        m_form.CloseRequested();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == windowHandle() && event->type() == QEvent::Expose)
            m_form.FitFrame();
        return false;
    }

private:
    TForm& m_form;
};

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

void AcceptOnly(const PropertyValue& value, std::initializer_list<const char*> accepted)
{
    const std::string given = value.String();
    if (std::none_of(accepted.begin(), accepted.end(), [&](const char* a) { return given == a; }))
        throw Exception("Invalid property value");
}

}

TForm::TForm(TComponent& owner)
    : TControl(&owner)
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
    ApplyFont();
}

TForm::~TForm()
{
    // The controls' widgets live inside the window: free them before it.
    m_window->hide();
    DestroyComponents();
}

TNotifyEvent TForm::FindMethod(const std::string& name)
{
    throw Exception("Method " + name + " not found");
}

void TForm::BindField(const std::string&, TComponent&)
{
}

QWidget& TForm::Window() const
{
    return *m_window;
}

void TForm::Show()
{
    m_window->winId();
    SetWindowClass(*m_window, QCoreApplication::applicationName().toStdString(), ClassName());
    m_window->windowHandle()->installEventFilter(m_window.get());
    switch (m_windowState) {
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

bool TForm::Visible() const
{
    return m_window->isVisible();
}

std::vector<TWinControl*> TForm::Controls() const
{
    std::vector<TWinControl*> controls;
    for (std::size_t i = 0; i < ComponentCount(); ++i)
        if (auto* control = dynamic_cast<TWinControl*>(&Component(i)))
            controls.push_back(control);
    return controls;
}

std::vector<TWinControl*> TForm::ControlsInTabOrder() const
{
    std::vector<TWinControl*> controls = Controls();
    std::stable_sort(controls.begin(), controls.end(),
                     [](const TWinControl* a, const TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
    return controls;
}

TWinControl* TForm::ActiveControl() const
{
    const QWidget* focus = m_window->focusWidget();
    for (TWinControl* control : Controls())
        if (&control->Widget() == focus)
            return control;
    return nullptr;
}

void TForm::LoseActiveControl()
{
    // In an active window this moves the keyboard focus to the window itself;
    // in an inactive one it only changes what gets the focus on activation.
    m_window->setFocus(Qt::OtherFocusReason);
}

void TForm::Activated()
{
    const QWidget* focus = m_window->focusWidget();
    if (focus && focus != m_window.get())
        return;
    for (TWinControl* control : ControlsInTabOrder()) {
        if (control->CanFocus()) {
            control->Widget().setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
    }
}

void TForm::CloseRequested()
{
    Dispatch([this] {
        if (m_onClose)
            m_onClose(this);
    });
}

void TForm::FitFrame()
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
    const Bounds& b = BoundsRect();
    m_window->resize(b.width - frame.left() - frame.right(), b.height - frame.top() - frame.bottom());
}

void TForm::BoundsChanged()
{
    const Bounds& b = BoundsRect();
    m_window->move(b.left, b.top);
    m_window->resize(b.width, b.height);
}

void TForm::CaptionChanged()
{
    m_window->setWindowTitle(QString::fromStdString(Caption()));
}

void TForm::ApplyFont()
{
    QFont font(QString::fromStdString(m_fontName));
    // A negative height is the character height without internal leading,
    // which is what a pixel size is.
    font.setPixelSize(std::max(1, std::abs(m_fontHeight)));
    font.setBold(m_bold);
    font.setItalic(m_italic);
    font.setUnderline(m_underline);
    font.setStrikeOut(m_strikeOut);
    m_window->setFont(font);
}

int TForm::MeasuredTextHeight() const
{
    // The height of a line of text in the font, which is what the height of the
    // text "0" measures as: ascent plus descent.
    return QFontMetrics(m_window->font()).height();
}

void TForm::ScaleControls(int textHeight)
{
    for (TWinControl* control : Controls())
        control->SetBoundsRect(ScaleEdges(control->BoundsRect(), textHeight, m_textHeight));
    m_textHeight = textHeight;
    UpdateScrollRange();
}

void TForm::UpdateScrollRange()
{
    int right = 0;
    int bottom = 0;
    for (const TWinControl* control : Controls()) {
        if (!control->Visible())
            continue;
        right = std::max(right, control->BoundsRect().Right());
        bottom = std::max(bottom, control->BoundsRect().Bottom());
    }
    m_clientArea->setMinimumSize(right, bottom);
}

void TForm::Loaded()
{
    ApplyFont();
    const std::vector<TWinControl*> controls = ControlsInTabOrder();
    for (std::size_t i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(&controls[i - 1]->Widget(), &controls[i]->Widget());

    if (m_scaled) {
        // The font follows the screen's density; the controls follow the font.
        const int density = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchY());
        if (density != m_pixelsPerInch) {
            m_fontHeight = MulDivRounded(m_fontHeight, density, m_pixelsPerInch);
            ApplyFont();
        }
        const int textHeight = MeasuredTextHeight();
        if (textHeight != m_textHeight) {
            ScaleControls(textHeight);
            return;
        }
    }
    UpdateScrollRange();
}

void TForm::SetProperty(std::string_view name, const PropertyValue& value)
{
    static const PropertyTable<TForm> properties {
        { "Color", [](TForm&, const PropertyValue& v) { AcceptOnly(v, { "clBtnFace" }); } },
        { "Font.Charset", [](TForm&, const PropertyValue& v) { AcceptOnly(v, { "DEFAULT_CHARSET" }); } },
        { "Font.Color", [](TForm&, const PropertyValue& v) { AcceptOnly(v, { "clWindowText" }); } },
        { "Font.Height", [](TForm& f, const PropertyValue& v) { f.m_fontHeight = v.Int(); } },
        { "Font.Name", [](TForm& f, const PropertyValue& v) { f.m_fontName = v.String(); } },
        { "Font.Style", [](TForm& f, const PropertyValue& v) {
             if (!v.json.isArray())
                 throw Exception("Invalid property value");
             f.m_bold = f.m_italic = f.m_underline = f.m_strikeOut = false;
             for (const QJsonValue style : v.json.toArray()) {
                 const QString s = style.toString();
                 if (s == u"fsBold") f.m_bold = true;
                 else if (s == u"fsItalic") f.m_italic = true;
                 else if (s == u"fsUnderline") f.m_underline = true;
                 else if (s == u"fsStrikeOut") f.m_strikeOut = true;
                 else throw Exception("Invalid property value");
             }
         } },
        // Create and destroy events come after construction and before
        // destruction, the only order this form class supports.
        { "OldCreateOrder", [](TForm&, const PropertyValue& v) { if (v.Bool()) throw Exception("Invalid property value"); } },
        { "PixelsPerInch", [](TForm& f, const PropertyValue& v) { f.m_pixelsPerInch = v.Int(); } },
        { "TextHeight", [](TForm& f, const PropertyValue& v) { f.m_textHeight = v.Int(); } },
        { "Scaled", [](TForm& f, const PropertyValue& v) { f.m_scaled = v.Bool(); } },
        { "Position", [](TForm&, const PropertyValue& v) { AcceptOnly(v, { "poDesigned" }); } },
        { "WindowState", [](TForm& f, const PropertyValue& v) {
             const std::string state = v.String();
             if (state == "wsNormal") f.m_windowState = TWindowState::wsNormal;
             else if (state == "wsMaximized") f.m_windowState = TWindowState::wsMaximized;
             else if (state == "wsMinimized") f.m_windowState = TWindowState::wsMinimized;
             else throw Exception("Invalid property value");
         } },
    };
    if (!ApplyProperty(properties, *this, name, value))
        TControl::SetProperty(name, value);
}

#include "Form.moc"

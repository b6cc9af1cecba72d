#include "components/Form.h"

#include "components/Dispatch.h"
#include "components/Exception.h"
#include "components/InputGate.h"
#include "components/Peers.h"
#include "components/PropertyTable.h"
#include "components/Scaling.h"
#include "components/WinControl.h"

#include <algorithm>

namespace {

void AcceptOnly(const PropertyValue& value, std::initializer_list<const char*> accepted)
{
    const std::string given = value.String();
    if (std::none_of(accepted.begin(), accepted.end(), [&](const char* a) { return given == a; }))
        throw Exception("Invalid property value");
}

}

TForm::TForm(TComponent& owner)
    : TControl(&owner)
    , m_peer(CreateFormPeer(*this))
{
    m_peer->SetFont(m_font);
}

TForm::~TForm()
{
    m_peer->Hide();
    // The controls stand in the window: they go before it.
    DestroyComponents();
}

TNotifyEvent TForm::FindMethod(const std::string& name)
{
    throw Exception("Method " + name + " not found");
}

void TForm::BindField(const std::string&, TComponent&)
{
}

void TForm::HandleNeeded()
{
    if (m_handleCreated)
        return;
    m_peer->CreateHandle(ClassName());
    m_handleCreated = true;
}

void TForm::Show()
{
    HandleNeeded();
    if (std::exchange(m_shown, true))
        m_peer->ShowAgain();
    else
        m_peer->Show(m_windowState);
}

bool TForm::Visible() const
{
    return m_peer->IsVisible();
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

void TForm::SetActiveControl(TWinControl* control)
{
    if (control == m_activeControl)
        return;
    TWinControl* previous = std::exchange(m_activeControl, control);
    if (previous)
        previous->ActiveChanged(false);
    if (control)
        control->ActiveChanged(true);
}

void TForm::FocusControl(TWinControl& control)
{
    SetActiveControl(&control);
    control.Peer().Focus();
}

void TForm::ControlCannotFocus(TWinControl& control)
{
    if (&control != m_activeControl)
        return;
    // The focus goes to the window itself, not on to the next control. In an
    // inactive window nothing moves now; the next activation picks a control.
    SetActiveControl(nullptr);
    if (m_peer->IsActive())
        m_peer->FocusWindow();
}

void TForm::FocusRefused()
{
    // No control of a form that takes no input holds the focus: the window
    // keeps it to itself, and the form still knows which control gets it back
    // once the form is activated again.
    m_peer->FocusWindow();
}

void TForm::ControlGoing(TWinControl& control)
{
    if (&control == m_activeControl)
        m_activeControl = nullptr;
}

void TForm::ActivationReceived()
{
    // Made active while the forms take no input (a click on it, where the
    // window system lets one activate a window that a report blocks), the
    // window keeps the focus to itself; the control that had it gets it back
    // on the first activation after.
    if (!FormsTakeInput()) {
        FocusRefused();
        return;
    }
    TWinControl* target = m_activeControl;
    if (!target) {
        const std::vector<TWinControl*> controls = ControlsInTabOrder();
        const auto first = std::find_if(controls.begin(), controls.end(), [](const TWinControl* c) { return c->CanFocus(); });
        target = first == controls.end() ? nullptr : *first;
    }
    if (target)
        FocusControl(*target);
    else
        m_peer->FocusWindow();
}

void TForm::SelectNext(bool forward)
{
    const std::vector<TWinControl*> controls = ControlsInTabOrder();
    const auto count = static_cast<std::ptrdiff_t>(controls.size());
    if (count == 0)
        return;
    // With no active control, start just outside the order, so that forward
    // finds the first control and backward the last.
    const auto active = std::find(controls.begin(), controls.end(), m_activeControl);
    std::ptrdiff_t index = active != controls.end() ? active - controls.begin() : forward ? -1 : count;
    const std::ptrdiff_t step = forward ? 1 : -1;
    for (std::ptrdiff_t tried = 0; tried < count; ++tried) {
        index = ((index + step) % count + count) % count;
        if (controls[static_cast<std::size_t>(index)]->CanFocus()) {
            FocusControl(*controls[static_cast<std::size_t>(index)]);
            return;
        }
    }
}

bool TForm::DialogKeyReceived(TDialogKey key, TShiftState shift)
{
    // While the forms take no input, a key that would move the focus or press
    // a control is used up here, doing nothing.
    if (!FormsTakeInput())
        return true;
    // Alt makes every one of these keys a command for someone else.
    if (shift.alt)
        return false;
    switch (key) {
    case TDialogKey::Tab:
        if (shift.ctrl)
            return false;
        SelectNext(!shift.shift);
        return true;
    case TDialogKey::Right:
    case TDialogKey::Down:
    case TDialogKey::Left:
    case TDialogKey::Up:
        // The arrows move on from a focused control only, never from the window.
        if (!m_activeControl)
            return false;
        SelectNext(key == TDialogKey::Right || key == TDialogKey::Down);
        return true;
    case TDialogKey::Enter:
        return m_activeControl && m_activeControl->EnterPressed();
    }
    return false;
}

void TForm::CloseRequested()
{
    Dispatch([this] {
        if (m_onClose)
            m_onClose(this);
    });
}

bool TForm::MinimizeRequested()
{
    if (!m_onMinimize)
        return false;
    Dispatch([this] { m_onMinimize(this); });
    return true;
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
    m_peer->SetScrollRange(right, bottom);
}

void TForm::Loaded()
{
    m_peer->SetFont(m_font);
    if (m_scaled) {
        // The font follows the screen's density; the controls follow the font.
        const int density = m_peer->ScreenDensity();
        if (density != m_pixelsPerInch) {
            m_font.height = MulDivRounded(m_font.height, density, m_pixelsPerInch);
            m_peer->SetFont(m_font);
        }
        const int textHeight = m_peer->TextHeight();
        if (textHeight != m_textHeight) {
            ScaleControls(textHeight);
            return;
        }
    }
    UpdateScrollRange();
}

void TForm::BoundsChanged()
{
    m_peer->SetBounds(BoundsRect());
}

void TForm::CaptionChanged()
{
    m_peer->SetCaption(Caption());
}

void TForm::SetProperty(std::string_view name, const PropertyValue& value)
{
    static const PropertyTable<TForm> properties {
        { "Color", [](TForm&, const PropertyValue& v) { AcceptOnly(v, { "clBtnFace" }); } },
        { "Font.Charset", [](TForm&, const PropertyValue& v) { AcceptOnly(v, { "DEFAULT_CHARSET" }); } },
        { "Font.Color", [](TForm&, const PropertyValue& v) { AcceptOnly(v, { "clWindowText" }); } },
        { "Font.Height", [](TForm& f, const PropertyValue& v) { f.m_font.height = v.Int(); } },
        { "Font.Name", [](TForm& f, const PropertyValue& v) { f.m_font.name = v.String(); } },
        { "Font.Style", [](TForm& f, const PropertyValue& v) {
             TFont& font = f.m_font;
             font.bold = font.italic = font.underline = font.strikeOut = false;
             for (const std::string& style : v.Names()) {
                 if (style == "fsBold") font.bold = true;
                 else if (style == "fsItalic") font.italic = true;
                 else if (style == "fsUnderline") font.underline = true;
                 else if (style == "fsStrikeOut") font.strikeOut = true;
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

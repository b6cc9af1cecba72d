// Where the keyboard focus goes: the Enabled rule, activation, the keys that
// move it, and the default button. The form decides; the fake peers only show
// what it told them.
#include "CoreTest.h"
#include "TestForms.h"

#include <map>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {


class Focus : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        form = &owner.CreateComponent<TPairForm>();
        form->Show();
        FakePeerOf(*form).Activate();
        Fakes().journal.clear();
    }

    // Which of the pair the form calls active, and which peer has the focus:
    // "Button1", "Button2", or "window".
    std::string Active() const
    {
        const TWinControl* active = form->ActiveControl();
        return active ? active->Name() : "window";
    }
    std::string Focused() const
    {
        if (FakePeerOf(form->one).HasFocus())
            return "Button1";
        if (FakePeerOf(form->zero).HasFocus())
            return "Button2";
        return FakePeerOf(*form).HasFocus() ? "window" : "nothing";
    }

    TComponent owner { nullptr };
    TPairForm* form = nullptr;
};

TEST_F(Focus, FirstActivationFocusesTheFirstButtonAsTheDefaultOne)
{
    EXPECT_EQ(Active(), "Button1");
    EXPECT_EQ(Focused(), "Button1");
    EXPECT_TRUE(FakePeerOf(form->one).IsDefault());
    EXPECT_FALSE(FakePeerOf(form->zero).IsDefault());
}

TEST_F(Focus, SettingTheSameEnabledChangesNothing)
{
    form->one.SetEnabled(true);
    form->zero.SetEnabled(true);
    EXPECT_TRUE(Fakes().journal.empty());
    EXPECT_EQ(Focused(), "Button1");

    form->zero.SetEnabled(false);
    Fakes().journal.clear();
    form->zero.SetEnabled(false);
    EXPECT_TRUE(Fakes().journal.empty());
}

TEST_F(Focus, DisablingTheFocusedButtonLeavesTheFocusOnTheWindow)
{
    form->one.SetEnabled(false);
    form->zero.SetEnabled(true);
    // The focus moves off before the button is drawn disabled, and not on to
    // the other button, which enabling does not focus either.
    EXPECT_EQ(Fakes().journal, (std::vector<std::string> { "Pair.FocusWindow", "Button1.Disable" }));
    EXPECT_EQ(Active(), "window");
    EXPECT_EQ(Focused(), "window");
    EXPECT_FALSE(FakePeerOf(form->one).IsDefault() || FakePeerOf(form->zero).IsDefault());

    EXPECT_TRUE(form->DialogKeyReceived(TDialogKey::Tab, {}));
    EXPECT_EQ(Focused(), "Button2");
    EXPECT_TRUE(FakePeerOf(form->zero).IsDefault());
}

TEST_F(Focus, TheFlagTurningOverMovesTheFocusToTheWindow)
{
    // "0" while Button2 has the focus, then "1": Button1 is enabled first.
    form->one.SetEnabled(false);
    form->zero.SetEnabled(true);
    FakePeerOf(form->zero).Click();
    ASSERT_EQ(Focused(), "Button2");

    form->one.SetEnabled(true);
    form->zero.SetEnabled(false);
    EXPECT_EQ(Focused(), "window");
    EXPECT_EQ(Active(), "window");
}

TEST_F(Focus, AnInactiveFormPicksTheEnabledButtonWhenActivatedAgain)
{
    FakePeerOf(*form).Deactivate();
    Fakes().journal.clear();

    // Disabled while the form is inactive: nothing moves now...
    form->one.SetEnabled(false);
    EXPECT_EQ(Fakes().journal, (std::vector<std::string> { "Button1.Disable" }));
    EXPECT_EQ(Active(), "window");
    EXPECT_EQ(Focused(), "nothing");

    // ...and the enabled button takes the focus when the form is activated.
    FakePeerOf(*form).Activate();
    EXPECT_EQ(Active(), "Button2");
    EXPECT_EQ(Focused(), "Button2");
}

TEST_F(Focus, ActivationGivesTheFocusBackToTheActiveControl)
{
    FakePeerOf(form->zero).Click();
    FakePeerOf(*form).Deactivate();
    FakePeerOf(*form).Activate();
    EXPECT_EQ(Focused(), "Button2");
}

// That a disabled button takes no click is the window system's doing, seen
// on a real one in e2e_focus_keyboard.
TEST_F(Focus, AClickMakesTheButtonTheActiveControl)
{
    int clicks = 0;
    form->zero.SetOnClick([&](TComponent* sender) {
        EXPECT_EQ(sender, &form->zero);
        ++clicks;
    });
    FakePeerOf(form->zero).Click();
    EXPECT_EQ(Active(), "Button2");
    EXPECT_TRUE(FakePeerOf(form->zero).IsDefault());
    EXPECT_FALSE(FakePeerOf(form->one).IsDefault());
    EXPECT_EQ(clicks, 1);
}

TEST_F(Focus, AHiddenButtonIsPassedOver)
{
    form->zero.SetVisible(false);
    EXPECT_TRUE(form->DialogKeyReceived(TDialogKey::Tab, {}));
    EXPECT_EQ(Focused(), "Button1");
}

// Three buttons in tab order, so that a key that moves the focus backwards
// lands somewhere else than one that moves it forwards.
class TTrioForm final : public TForm {
public:
    explicit TTrioForm(TComponent& owner)
        : TForm(owner)
    {
        SetName("Trio");
        SetBoundsRect({ 100, 100, 300, 200 });
        for (int i = 0; i < 3; ++i) {
            TButton& button = CreateComponent<TButton>();
            button.SetName("Button" + std::to_string(i + 1));
            button.SetBoundsRect({ 10, 10 + 40 * i, 75, 25 });
            buttons.push_back(&button);
        }
        Loaded();
    }
    std::vector<TButton*> buttons;
};

// A key pressed with the buttons enabled as written ("on,off,on", Button1
// first) and the focus on a button or on the window.
struct KeyCase {
    const char* name;
    const char* enabled;
    const char* focused;
    TDialogKey key;
    TShiftState shift;
    bool used;
    const char* focusedAfter;
    const char* pressed; // the button whose OnClick ran, or ""
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class Keys : public CoreTest, public ::testing::WithParamInterface<KeyCase> {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        form = &owner.CreateComponent<TTrioForm>();
        form->Show();
        FakePeerOf(*form).Activate();
    }

    TButton& Button(const std::string& name) const
    {
        for (TButton* button : form->buttons)
            if (button->Name() == name)
                return *button;
        throw std::invalid_argument("no button " + name);
    }

    // "Button1".."Button3", "window", or "nothing".
    std::string Focused() const
    {
        for (TButton* button : form->buttons)
            if (FakePeerOf(*button).HasFocus())
                return button->Name();
        return FakePeerOf(*form).HasFocus() ? "window" : "nothing";
    }

    TComponent owner { nullptr };
    TTrioForm* form = nullptr;
};

TEST_P(Keys, MoveTheFocus)
{
    const KeyCase& c = GetParam();
    const std::string focused = c.focused;
    // The focus is on the window after the focused button was disabled.
    TButton& first = Button(focused == "window" ? "Button1" : focused);
    FakePeerOf(first).Click();
    if (focused == "window")
        first.SetEnabled(false);
    std::istringstream enabled(c.enabled);
    std::string state;
    for (TButton* button : form->buttons) {
        std::getline(enabled, state, ',');
        button->SetEnabled(state == "on");
    }
    ASSERT_EQ(Focused(), focused);

    std::map<std::string, int> presses;
    for (TButton* button : form->buttons)
        button->SetOnClick([&presses, button](TComponent*) { ++presses[button->Name()]; });
    EXPECT_EQ(form->DialogKeyReceived(c.key, c.shift), c.used);
    EXPECT_EQ(Focused(), c.focusedAfter);
    std::map<std::string, int> pressed;
    if (*c.pressed)
        pressed[c.pressed] = 1;
    EXPECT_EQ(presses, pressed);
}

constexpr TShiftState None {};
constexpr TShiftState Shift { .shift = true };
constexpr TShiftState Ctrl { .ctrl = true };
constexpr TShiftState Alt { .alt = true };

INSTANTIATE_TEST_SUITE_P(
    FromEachState, Keys,
    ::testing::Values(
        KeyCase { "Tab_moves_on", "on,on,on", "Button1", TDialogKey::Tab, None, true, "Button2", "" },
        KeyCase { "Tab_wraps", "on,on,on", "Button3", TDialogKey::Tab, None, true, "Button1", "" },
        KeyCase { "ShiftTab_wraps_back", "on,on,on", "Button1", TDialogKey::Tab, Shift, true, "Button3", "" },
        KeyCase { "Tab_from_the_window", "off,on,on", "window", TDialogKey::Tab, None, true, "Button2", "" },
        KeyCase { "ShiftTab_from_the_window", "on,on,off", "window", TDialogKey::Tab, Shift, true, "Button2", "" },
        KeyCase { "Tab_with_one_enabled_stays", "off,on,off", "Button2", TDialogKey::Tab, None, true, "Button2", "" },
        KeyCase { "CtrlTab_moves_nothing", "on,on,on", "Button1", TDialogKey::Tab, Ctrl, false, "Button1", "" },
        KeyCase { "AltTab_moves_nothing", "on,on,on", "Button1", TDialogKey::Tab, Alt, false, "Button1", "" },
        KeyCase { "Right_moves_on", "on,on,on", "Button1", TDialogKey::Right, None, true, "Button2", "" },
        KeyCase { "Down_moves_on", "on,on,on", "Button2", TDialogKey::Down, None, true, "Button3", "" },
        KeyCase { "Left_moves_back", "on,on,on", "Button2", TDialogKey::Left, None, true, "Button1", "" },
        KeyCase { "Up_wraps_back", "on,on,on", "Button1", TDialogKey::Up, None, true, "Button3", "" },
        KeyCase { "Right_from_the_window_does_nothing", "off,on,on", "window", TDialogKey::Right, None, false, "window", "" },
        KeyCase { "Up_from_the_window_does_nothing", "on,on,off", "window", TDialogKey::Up, None, false, "window", "" },
        KeyCase { "AltDown_moves_nothing", "on,on,on", "Button1", TDialogKey::Down, Alt, false, "Button1", "" },
        KeyCase { "Enter_presses_the_focused_button", "on,on,on", "Button2", TDialogKey::Enter, None, true, "Button2", "Button2" },
        KeyCase { "Enter_on_the_window_presses_nothing", "off,on,on", "window", TDialogKey::Enter, None, false, "window", "" }),
    [](const auto& info) { return std::string(info.param.name); });

}

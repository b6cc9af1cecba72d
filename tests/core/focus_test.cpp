// Where the keyboard focus goes: the Enabled rule, activation, the keys that
// move it, and the default button. The form decides; the fake peers only show
// what it told them.
#include "CoreTest.h"
#include "TestForms.h"

#include <ostream>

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

TEST_F(Focus, ClickingFocusesAnEnabledButtonOnly)
{
    int clicks = 0;
    form->zero.SetOnClick([&](TComponent* sender) {
        EXPECT_EQ(sender, &form->zero);
        ++clicks;
    });
    FakePeerOf(form->zero).Click();
    EXPECT_EQ(Focused(), "Button2");
    EXPECT_EQ(clicks, 1);

    form->one.SetEnabled(false);
    FakePeerOf(form->one).Click();
    EXPECT_EQ(Focused(), "Button2");
}

TEST_F(Focus, AHiddenButtonIsPassedOver)
{
    form->zero.SetVisible(false);
    EXPECT_TRUE(form->DialogKeyReceived(TDialogKey::Tab, {}));
    EXPECT_EQ(Focused(), "Button1");
}

// A key pressed in one of the pair's states: which buttons are enabled and
// which one has the focus, written like "on,on Button1".
struct KeyCase {
    const char* name;
    const char* enabled;
    const char* focused;
    TDialogKey key;
    TShiftState shift;
    bool used;
    const char* focusedAfter;
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class Keys : public Focus, public ::testing::WithParamInterface<KeyCase> { };

TEST_P(Keys, MoveTheFocus)
{
    const KeyCase& c = GetParam();
    const std::string enabled = c.enabled;
    const std::string focused = c.focused;
    // The focus is on the window after the focused button was disabled.
    if (focused == "Button2" || (focused == "window" && enabled == "on,off"))
        FakePeerOf(form->zero).Click();
    form->one.SetEnabled(enabled.starts_with("on,"));
    form->zero.SetEnabled(enabled.ends_with(",on"));
    ASSERT_EQ(Focused(), focused);

    int presses = 0;
    form->one.SetOnClick([&](TComponent*) { ++presses; });
    form->zero.SetOnClick([&](TComponent*) { ++presses; });
    EXPECT_EQ(form->DialogKeyReceived(c.key, c.shift), c.used);
    EXPECT_EQ(Focused(), c.focusedAfter);
    EXPECT_EQ(presses, c.key == TDialogKey::Enter && c.used ? 1 : 0);
}

constexpr TShiftState None {};
constexpr TShiftState Shift { .shift = true };
constexpr TShiftState Ctrl { .ctrl = true };
constexpr TShiftState Alt { .alt = true };

INSTANTIATE_TEST_SUITE_P(
    FromEachState, Keys,
    ::testing::Values(
        KeyCase { "Tab_moves_on", "on,on", "Button1", TDialogKey::Tab, None, true, "Button2" },
        KeyCase { "Tab_wraps", "on,on", "Button2", TDialogKey::Tab, None, true, "Button1" },
        KeyCase { "ShiftTab_wraps_back", "on,on", "Button1", TDialogKey::Tab, Shift, true, "Button2" },
        KeyCase { "Tab_from_the_window", "off,on", "window", TDialogKey::Tab, None, true, "Button2" },
        KeyCase { "ShiftTab_from_the_window", "on,off", "window", TDialogKey::Tab, Shift, true, "Button1" },
        KeyCase { "Tab_with_one_enabled_stays", "off,on", "Button2", TDialogKey::Tab, None, true, "Button2" },
        KeyCase { "CtrlTab_moves_nothing", "on,on", "Button1", TDialogKey::Tab, Ctrl, false, "Button1" },
        KeyCase { "AltTab_moves_nothing", "on,on", "Button1", TDialogKey::Tab, Alt, false, "Button1" },
        KeyCase { "Right_moves_on", "on,on", "Button1", TDialogKey::Right, None, true, "Button2" },
        KeyCase { "Down_moves_on", "on,on", "Button1", TDialogKey::Down, None, true, "Button2" },
        KeyCase { "Left_moves_back", "on,on", "Button2", TDialogKey::Left, None, true, "Button1" },
        KeyCase { "Up_wraps_back", "on,on", "Button1", TDialogKey::Up, None, true, "Button2" },
        KeyCase { "Right_from_the_window_does_nothing", "off,on", "window", TDialogKey::Right, None, false, "window" },
        KeyCase { "Up_from_the_window_does_nothing", "on,off", "window", TDialogKey::Up, None, false, "window" },
        KeyCase { "AltDown_moves_nothing", "on,on", "Button1", TDialogKey::Down, Alt, false, "Button1" },
        KeyCase { "Enter_presses_the_focused_button", "on,on", "Button2", TDialogKey::Enter, None, true, "Button2" },
        KeyCase { "Enter_on_the_window_presses_nothing", "off,on", "window", TDialogKey::Enter, None, false, "window" }),
    [](const auto& info) { return std::string(info.param.name); });

}

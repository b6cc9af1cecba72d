// Ownership and the reading of form descriptions.
#include "CoreTest.h"
#include "TestForms.h"

#include "Unit1.h"
#include "components/Button.h"
#include "components/Form.h"
#include "components/Timer.h"

using namespace std::chrono_literals;

namespace {

// Records the order in which components are freed.
class TRecorder final : public TComponent {
public:
    // The log is kept by reference and written to on destruction, so it must outlive the
    // component.
    TRecorder(TComponent& owner, std::vector<std::string>& log, std::string name)
        : TComponent(&owner), m_log(log) { SetName(std::move(name)); }
    // The name is still readable here, because the TComponent part is destroyed only after this
    // body has run.
    ~TRecorder() override { m_log.push_back(Name()); }

private:
    std::vector<std::string>& m_log;
};


using Components = CoreTest;

// Builds a small tree and lets the owner go out of scope, so that the log shows the order of
// destruction.
TEST_F(Components, OwnerFreesWhatItOwnsNewestFirst)
{
    // Declared outside the inner block, since the recorders write to it while that block is being
    // left.
    std::vector<std::string> log;
    {
        TComponent owner(nullptr);
        auto& first = owner.CreateComponent<TRecorder>(log, "first");
        first.CreateComponent<TRecorder>(log, "grandchild");
        owner.CreateComponent<TRecorder>(log, "second");
        // Only direct children count: the grandchild belongs to first, not to owner.
        EXPECT_EQ(owner.ComponentCount(), 2u);
        EXPECT_EQ(first.Owner(), &owner);
        EXPECT_TRUE(log.empty());
    }
    // The newest child, second, goes first. Then first logs its own name in its destructor body,
    // before its base part frees the grandchild, so an owner is logged ahead of what it owns.
    EXPECT_EQ(log, (std::vector<std::string> { "second", "first", "grandchild" }));
}

// Compares the form built from the Unit1 description with that description, both in the components
// and in what their fake peers were told.
TEST_F(Components, Form1IsBuiltAsDescribed)
{
    TComponent owner(nullptr);
    auto& form = owner.CreateComponent<TForm1>();
    const FakeFormPeer& window = FakePeerOf(form);

    EXPECT_EQ(form.Name(), "Form1");
    EXPECT_EQ(window.ClassName(), "TForm1");
    EXPECT_EQ(window.Caption(), "Form1");
    EXPECT_EQ(window.OuterBounds(), (Bounds { 86, 201, 696, 480 }));
    EXPECT_EQ(window.Font(), TFont {});
    // Building a form does not show it; that takes a separate step.
    EXPECT_FALSE(form.Visible());

    // Fatal if a pointer is null, because the lines below dereference all three.
    ASSERT_TRUE(form.Button1 && form.Button2 && form.Timer1);
    EXPECT_EQ(form.Button1->Caption(), "1");
    EXPECT_EQ(form.Button2->Caption(), "0");
    EXPECT_EQ(form.Button1->TabOrder(), 0);
    EXPECT_EQ(form.Button2->TabOrder(), 1);
    EXPECT_TRUE(form.Button1->Enabled() && form.Button2->Enabled());
    EXPECT_EQ(FakePeerOf(*form.Button1).BoundsRect(), (Bounds { 312, 80, 75, 25 }));
    EXPECT_EQ(FakePeerOf(*form.Button2).BoundsRect(), (Bounds { 312, 128, 75, 25 }));
    // The scroll range ends at the outermost control edges: right 312 + 75 = 387, and bottom 128 +
    // 25 = 153, from the lower button.
    EXPECT_EQ(window.ScrollRight(), 387);
    EXPECT_EQ(window.ScrollBottom(), 153);

    // The timer is armed with its defaults when OnTimer is bound.
    EXPECT_EQ(form.Timer1->Interval(), 1000ms);
    EXPECT_TRUE(form.Timer1->Enabled());
    // The exact list matters: the timer is started once, after a stop, and not once more for each
    // property.
    EXPECT_EQ(FakePeerOf(*form.Timer1).Calls(), (std::vector<std::string> { "stop", "start 1000" }));

    // The components exist in the order the description lists them.
    EXPECT_EQ(&form.Component(0), static_cast<TComponent*>(form.Button1));
    // Creation order is also the index order of Component(), which the reverse order of
    // destruction depends on.
    EXPECT_EQ(&form.Component(1), static_cast<TComponent*>(form.Button2));
    EXPECT_EQ(&form.Component(2), static_cast<TComponent*>(form.Timer1));
}

TEST_F(Components, FontStyleIsASet)
{
    // The form looks its description up by the name passed to it, TStyledForm, while "object"
    // gives the component its own name, Form2.
    Fakes().formResources["TStyledForm"] = R"({ "object": "Form2", "properties": {
        "Font": { "Name": "Arial", "Height": -13, "Style": ["fsBold", "fsUnderline"] } } })";
    TComponent owner(nullptr);
    auto& form = owner.CreateComponent<TTestForm>("TStyledForm");
    const TFont& font = FakePeerOf(form).Font();
    EXPECT_EQ(font.name, "Arial");
    EXPECT_EQ(font.height, -13);
    EXPECT_TRUE(font.bold && font.underline);
    // Styles the list leaves out must stay off, so a reader that set every flag would fail here.
    EXPECT_FALSE(font.italic || font.strikeOut);
}

// One faulty description and the exception it must raise, by class and message.
struct DescriptionFailure {
    const char* name;
    const char* description; // null: none of that name
    const char* exceptionClass;
    const char* message;
    // The parser's own account follows a message that is only a prefix.
    bool prefixOnly = false;
};

class DescriptionFailures : public CoreTest, public ::testing::WithParamInterface<DescriptionFailure> { };

// Tries to build a form from each faulty description, checks the exception, and then checks that
// neither components nor peers are left over.
TEST_P(DescriptionFailures, RaiseAndLeaveNothingBehind)
{
    const DescriptionFailure& c = GetParam();
    // With a null description nothing is registered under the name, so the lookup itself fails,
    // before any reading starts.
    if (c.description)
        Fakes().formResources["TBrokenForm"] = c.description;
    // Counted before the attempt, to be compared once the exception has unwound it.
    const int peersBefore = Fakes().livePeers;
    TComponent owner(nullptr);
    try {
        owner.CreateComponent<TTestForm>("TBrokenForm");
        // Records the failure without leaving the test, so the checks for leftovers still run.
        ADD_FAILURE() << "the form was built";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.ClassName(), c.exceptionClass);
        // The text a JSON parser adds is not fixed here, so for such a row only the beginning is
        // compared.
        if (c.prefixOnly)
            EXPECT_TRUE(e.Message().starts_with(c.message)) << e.Message();
        else
            EXPECT_EQ(e.Message(), c.message);
    }
    // Whatever was built before the failure is gone again.
    EXPECT_EQ(owner.ComponentCount(), 0u);
    // In the bad_value row Button1 is complete and Button2 begun when Width fails, so peers that
    // already exist have to be released again.
    EXPECT_EQ(Fakes().livePeers, peersBefore);
}

// The messages name the component and the property at fault, with a dotted path for nested ones,
// as in Form2.Font.Height. A fraction such as 86.5 for Left is refused, not rounded. The row's
// name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, DescriptionFailures,
    ::testing::Values(
        DescriptionFailure { "missing", nullptr, "EResNotFound", "Resource TBrokenForm not found" },
        DescriptionFailure { "bad_value", R"({ "object": "Form2", "properties": { "Caption": "Form2" }, "components": [
              { "object": "Button1", "class": "TButton", "properties": { "Left": 10, "Caption": "1" } },
              { "object": "Button2", "class": "TButton", "properties": { "Left": 10, "Width": "wide" } } ] })",
                             "EReadError", "Error reading Button2.Width: Invalid property value" },
        DescriptionFailure { "fraction", R"({ "object": "Form2", "properties": { "Left": 86.5 } })",
                             "EReadError", "Error reading Form2.Left: Invalid property value" },
        DescriptionFailure { "unknown_property", R"({ "object": "Form2", "components": [
              { "object": "Button1", "class": "TButton", "properties": { "Colour": "red" } } ] })",
                             "EReadError", "Error reading Button1.Colour: Property Colour does not exist" },
        DescriptionFailure { "unknown_class", R"({ "object": "Form2", "components": [
              { "object": "Button1", "class": "TButton" }, { "object": "Thing1", "class": "TNoSuchClass" } ] })",
                             "EReadError", "Class TNoSuchClass not found" },
        DescriptionFailure { "forms_own_property", R"({ "object": "Form2", "properties": { "Font": { "Height": "large" } } })",
                             "EReadError", "Error reading Form2.Font.Height: Invalid property value" },
        DescriptionFailure { "unknown_font_style", R"({ "object": "Form2", "properties": { "Font": { "Style": ["fsWide"] } } })",
                             "EReadError", "Error reading Form2.Font.Style: Invalid property value" },
        DescriptionFailure { "unknown_handler", R"({ "object": "Form2", "components": [
              { "object": "Timer1", "class": "TTimer", "properties": { "OnTimer": "Timer9Timer" } } ] })",
                             "EReadError", "Error reading Timer1.OnTimer: Method Timer9Timer not found" },
        DescriptionFailure { "not_json", "{ \"object\": ", "EReadError", "Error reading TBrokenForm: ", true }),
    [](const auto& info) { return std::string(info.param.name); });

}

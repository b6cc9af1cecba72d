// The scaling rule: the arithmetic, and a form that follows the screen's
// density and the text height that its peer measures.
#include "CoreTest.h"
#include "TestForms.h"

#include "Unit1.h"
#include "components/Button.h"
#include "components/Scaling.h"

#include <ostream>

// Bounds lives in the global namespace, where GoogleTest looks for this.
void PrintTo(const Bounds& b, std::ostream* os)
{
    *os << "(" << b.left << ", " << b.top << ") " << b.width << " x " << b.height;
}

namespace {

// The expected result is value times numerator over denominator, rounded to the nearest integer.
struct RoundingCase {
    const char* name;
    int value, numerator, denominator, expected;
};

class Rounding : public ::testing::TestWithParam<RoundingCase> { };

TEST_P(Rounding, HalvesGoAwayFromZero)
{
    const RoundingCase& c = GetParam();
    // -11 * 120 / 96 is -13.75 and gives -14; -11 * 144 / 96 is exactly -16.5 and gives -17, where
    // plain integer division would stop at -16. The sign is that of the whole quotient, so 5 / -2
    // gives -3.
    EXPECT_EQ(MulDivRounded(c.value, c.numerator, c.denominator), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, Rounding,
    ::testing::Values(
        // Font heights at common densities, designed at 96 pixels per inch.
        RoundingCase { "font_at_120_dpi", -11, 120, 96, -14 }, RoundingCase { "font_at_144_dpi", -11, 144, 96, -17 },
        RoundingCase { "font_at_192_dpi", -11, 192, 96, -22 }, RoundingCase { "font_at_96_dpi", -11, 96, 96, -11 },
        RoundingCase { "half_up", 5, 1, 2, 3 }, RoundingCase { "negative_half_down", -5, 1, 2, -3 },
        RoundingCase { "just_below_half", 49, 1, 100, 0 }, RoundingCase { "negative_denominator", 5, 1, -2, -3 },
        // The product is taken in 64 bits, as MulDiv does: it would not fit in an int.
        RoundingCase { "product_beyond_int", 100000, 100000, 100000, 100000 }),
    [](const auto& info) { return std::string(info.param.name); });

struct EdgesCase {
    const char* name;
    Bounds designed;
    int textHeight;
    Bounds expected;
};

class Edges : public ::testing::TestWithParam<EdgesCase> { };

TEST_P(Edges, AreScaledNotSizes)
{
    const EdgesCase& c = GetParam();
    // The 13 is the text height the form was designed with. At 16, Button1's top 80 becomes 98 and
    // its bottom 105 becomes 129, a height of 31; Button2's 128 and 153 become 158 and 188, a
    // height of 30. Scaling the height 25 itself would give 31 for both.
    EXPECT_EQ(ScaleEdges(c.designed, c.textHeight, 13), c.expected);
}

// Both buttons end at 387 on the right; their bottom edges are 105 and 153. Those sums are what
// gets scaled, so changing a size here changes the expected rows below.
constexpr Bounds DesignedButton1 { 312, 80, 75, 25 };
constexpr Bounds DesignedButton2 { 312, 128, 75, 25 };

INSTANTIATE_TEST_SUITE_P(
    Buttons, Edges,
    ::testing::Values(EdgesCase { "button1_at_13", DesignedButton1, 13, DesignedButton1 },
                      EdgesCase { "button2_at_13", DesignedButton2, 13, DesignedButton2 },
                      // Scaling the bottom edge gives the two buttons different heights.
                      EdgesCase { "button1_at_16", DesignedButton1, 16, { 384, 98, 92, 31 } },
                      EdgesCase { "button2_at_16", DesignedButton2, 16, { 384, 158, 92, 30 } },
                      EdgesCase { "button1_at_26", DesignedButton1, 26, { 624, 160, 150, 50 } },
                      EdgesCase { "button2_at_26", DesignedButton2, 26, { 624, 256, 150, 50 } }),
    [](const auto& info) { return std::string(info.param.name); });

// density and measured are what the fakes report; the font height and the two bounds are what the
// form must make of them.
struct DensityCase {
    const char* name;
    int density;
    int measured;
    int fontHeight;
    Bounds button1, button2;
};

class FormScaling : public CoreTest, public ::testing::WithParamInterface<DensityCase> { };

TEST_P(FormScaling, FollowsDensityThenTextHeight)
{
    const DensityCase& c = GetParam();
    // The density and the text height must be in place before the form is created, because it
    // scales itself while it is being built.
    Fakes().screenDensity = c.density;
    int measuredAt = 0;
    Fakes().textHeight = [&](const TFont& font) {
        // Keeps the height of the font that was measured, which shows whether the density had been
        // applied by then.
        measuredAt = font.height;
        return c.measured;
    };
    TComponent owner(nullptr);
    auto& form = owner.CreateComponent<TForm1>();

    // The text height is measured in the font as the density made it.
    EXPECT_EQ(measuredAt, c.fontHeight);
    EXPECT_EQ(FakePeerOf(form).Font().height, c.fontHeight);
    // The buttons follow the measured height over 13 and not the density: at 144 dpi the font
    // grows to -17, yet a measured 13 leaves them as designed. At 72 dpi a measured 9 takes the
    // left edge from 312 to 216.
    EXPECT_EQ(FakePeerOf(*form.Button1).BoundsRect(), c.button1);
    EXPECT_EQ(FakePeerOf(*form.Button2).BoundsRect(), c.button2);
    EXPECT_EQ(form.TextHeight(), c.measured);
    // The window itself is never scaled; the scroll range follows the buttons.
    EXPECT_EQ(FakePeerOf(form).OuterBounds(), (Bounds { 86, 201, 696, 480 }));
    // Button2 is the lower one and shares its right edge with Button1, so its edges alone bound
    // the range: 476 by 188 for a measured 16.
    EXPECT_EQ(FakePeerOf(form).ScrollRight(), c.button2.Right());
    EXPECT_EQ(FakePeerOf(form).ScrollBottom(), c.button2.Bottom());
}

INSTANTIATE_TEST_SUITE_P(
    Screens, FormScaling,
    ::testing::Values(DensityCase { "designed", 96, 13, -11, DesignedButton1, DesignedButton2 },
                      DensityCase { "dpi_72", 72, 9, -8, { 216, 55, 52, 18 }, { 216, 89, 52, 17 } },
                      DensityCase { "font_taller_at_96", 96, 16, -11, { 384, 98, 92, 31 }, { 384, 158, 92, 30 } },
                      DensityCase { "dpi_120", 120, 16, -14, { 384, 98, 92, 31 }, { 384, 158, 92, 30 } },
                      DensityCase { "dpi_144_measuring_13", 144, 13, -17, DesignedButton1, DesignedButton2 },
                      DensityCase { "dpi_192", 192, 26, -22, { 624, 160, 150, 50 }, { 624, 256, 150, 50 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoreTest, AnUnscaledFormKeepsItsDesign)
{
    // The resource is found by the name that the form is created with below, so the two spellings
    // must agree.
    Fakes().formResources["TFixedForm"] = R"({ "object": "Form2", "properties": { "Scaled": false }, "components": [
        { "object": "Button1", "class": "TButton", "properties": { "Left": 312, "Top": 80, "Width": 75, "Height": 25 } } ] })";
    // Either value would show if scaling took place: the density would make the font -17, and a
    // measured 26 would double every edge of the button.
    Fakes().screenDensity = 144;
    Fakes().textHeight = [](const TFont&) { return 26; };

    TComponent owner(nullptr);
    auto& form = owner.CreateComponent<TTestForm>("TFixedForm");
    EXPECT_EQ(FakePeerOf(form).Font().height, -11);
    EXPECT_EQ(FakePeerOf(*form.Controls().front()).BoundsRect(), DesignedButton1);
}

}

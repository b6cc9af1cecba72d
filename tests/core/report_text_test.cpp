// The texts of the two reports, and the application title.
#include "app/ApplicationTitle.h"
#include "app/ReportText.h"
#include "app/TextCase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>

namespace {

// One message and what each report makes of it. lastChanceMessage is only the message's own line;
// the test adds the heading before it and the line end after it.
struct StopCase {
    const char* name;
    std::string message;
    std::string failureReport;
    std::string lastChanceMessage;
};

class FullStops : public ::testing::TestWithParam<StopCase> { };

TEST_P(FullStops, DifferBetweenTheReports)
{
    const StopCase& c = GetParam();
    // The last byte decides, compared as unsigned: "!" (0x21) sorts before "." (0x2E) and gets no
    // stop, "/" (0x2F) gets one, and so does the 0xA4 that ends the non-ASCII row, which as a
    // signed char would be negative.
    EXPECT_EQ(FailureReportText(c.message), c.failureReport);
    // The offset 0x1A2B is padded to 00001A2B. An empty message gets no stop here either, but its
    // line end is still written.
    EXPECT_EQ(LastChanceReportText("EReadError", "flagwatch", 0x1A2B, c.message),
              "Exception EReadError in module flagwatch at 00001A2B.\r\n" + c.lastChanceMessage + "\r\n");
}

// The failure report adds a stop only after a character that sorts after
// "."; the last-chance report after anything but ".".
INSTANTIATE_TEST_SUITE_P(Endings, FullStops,
                         ::testing::Values(StopCase { "letter", "File not found", "File not found.", "File not found." },
                                           StopCase { "digit", "I/O error 32", "I/O error 32.", "I/O error 32." },
                                           StopCase { "full_stop", "Done.", "Done.", "Done." },
                                           StopCase { "exclamation", "Oops!", "Oops!", "Oops!." },
                                           StopCase { "parenthesis", "Failed (twice)", "Failed (twice)", "Failed (twice)." },
                                           StopCase { "comma", "one,", "one,", "one,." },
                                           StopCase { "blank", "trailing ", "trailing ", "trailing ." },
                                           StopCase { "quotation_mark", "name \"x\"", "name \"x\"", "name \"x\"." },
                                           StopCase { "slash", "a/", "a/.", "a/." },
                                           StopCase { "non_ASCII", "Fehler \xC3\xA4", "Fehler \xC3\xA4.", "Fehler \xC3\xA4." },
                                           StopCase { "empty", "", "", "" }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LastChanceReport, IsCutAt1023Characters)
{
    // The heading with its line end takes 55 characters, so 968 of the 2000 x's fit, and the
    // closing stop and line end are cut off with the rest.
    const std::string text = LastChanceReportText("EReadError", "flagwatch", 0, std::string(2000, 'x'));
    EXPECT_EQ(text.size(), 1023u);
    EXPECT_TRUE(text.starts_with("Exception EReadError in module flagwatch at 00000000.\r\nxxx"));
}

TEST(LastChanceReport, WritesTheOffsetInEightUpperCaseDigits)
{
    EXPECT_TRUE(LastChanceReportText("E", "m", 0xABCDEF, "x").starts_with("Exception E in module m at 00ABCDEF."));
}

// A path in the platform's own spelling.
std::string PathOf(std::initializer_list<const char*> parts)
{
    // The separator is a wchar_t on Windows and a char elsewhere; the cast lets one std::string
    // serve both.
    constexpr auto Separator = static_cast<char>(std::filesystem::path::preferred_separator);
    std::string path;
    for (const char* part : parts) {
        // This compares pointers, not texts, so a later part must not be the very pointer that
        // came first. An empty first part yields a leading separator: "", "usr" becomes "/usr" on
        // Linux.
        if (part != *parts.begin())
            path.push_back(Separator);
        path.append(part);
    }
    return path;
}

struct TitleCase {
    const char* name;
    std::string path;
    std::string title;
};

class Title : public ::testing::TestWithParam<TitleCase> { };

TEST_P(Title, ComesFromTheProgramFile)
{
    // The title is the file name up to its first dot, with the first character kept as it is and
    // the rest in lower case: "MyTool" gives "Mytool", while "flagwatch" gains no capital. A name
    // that starts with a dot leaves nothing, and 300 letters are cut to 255.
    EXPECT_EQ(ApplicationTitle(GetParam().path, WindowTextCase()), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, Title,
    ::testing::Values(TitleCase { "plain", PathOf({ "", "usr", "bin", "flagwatch" }), "flagwatch" },
                      TitleCase { "capitals_and_extension", PathOf({ "", "opt", "FLAGWATCH.EXE" }), "Flagwatch" },
                      TitleCase { "two_dots", PathOf({ "", "tmp", "Flag.Watch.bin" }), "Flag" },
                      TitleCase { "dot_in_a_directory", PathOf({ "", "home", "a.b", "Watcher" }), "Watcher" },
                      TitleCase { "no_directory", "MyTool", "Mytool" },
                      TitleCase { "leading_dot", PathOf({ "", "x", ".hidden" }), "" },
                      TitleCase { "long", PathOf({ "", "x", std::string(300, 'A').c_str() }), std::string("A").append(254, 'a') }),
    [](const auto& info) { return std::string(info.param.name); });

}

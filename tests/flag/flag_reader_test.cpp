// The flag reader and the poll tick against real files and directories, each
// test in a fresh working directory: the tick looks for the relative name
// "Name.dat". These run on every platform, over its own file seam.

#include "FlagTestSupport.h"
#include "TestPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>

namespace {

struct ContentCase {
    const char* name;
    std::string content;
    int flag;
    char outcome; // '1', '0', or '-' for "leaves the indicators alone"
    const char* prior;
};

void PrintTo(const ContentCase& c, std::ostream* os)
{
    *os << c.name << " from " << c.prior;
}

std::vector<ContentCase> ContentCases()
{
    struct Row {
        const char* name;
        std::string content;
        int flag;
        char outcome;
    };
    const Row rows[] = {
        { "one", "1", '1', '1' },
        { "zero", "0", '0', '0' },
        { "empty_file", "", 0x1A, '-' },
        { "end_of_file_mark_then_1", "\x1A" "1\r\n", 0x1A, '-' },
        { "one_CR_LF", "1\r\n", '1', '1' },
        { "one_then_zero", "10", '1', '1' },
        { "zero_then_one", "01", '0', '0' },
        { "UTF8_byte_order_mark_then_1", "\xEF\xBB\xBF" "1", 0xEF, '-' },
        { "blank_then_1", " 1", ' ', '-' },
        { "tab_then_0", "\t0", '\t', '-' },
        { "CR_then_1", "\r1", '\r', '-' },
        { "LF_then_0", "\n0", '\n', '-' },
        { "NUL_then_1", std::string("\0" "1", 2), 0x00, '-' },
        { "200_bytes_starting_with_0", "0" + std::string(199, '1'), '0', '0' },
    };
    std::vector<ContentCase> cases;
    for (const Row& row : rows)
        for (const char* prior : { "on,on", "on,off", "off,on" })
            cases.push_back({ row.name, row.content, row.flag, row.outcome, prior });
    return cases;
}

class FlagFile : public ::testing::Test {
protected:
    void SetUp() override { ClearPendingIOResult(); }
    ScopedWorkingDirectory m_directory;
};

class FlagContent : public FlagFile, public ::testing::WithParamInterface<ContentCase> { };

TEST_P(FlagContent, FirstByteDecidesTheIndicators)
{
    const ContentCase& c = GetParam();
    ASSERT_TRUE(WriteFile("Name.dat", c.content));

    // The character itself, as the reader delivers it.
    EXPECT_EQ(ReadFlagCharacter(), c.flag);

    // What the tick makes of it.
    IndicatorPair pair(c.prior);
    const TickOutcome o = RunTick(pair);
    EXPECT_EQ(o.code, 0) << o.message;
    EXPECT_EQ(o.calls, ExpectedCalls(c.outcome, c.prior));
    EXPECT_EQ(o.state, ExpectedState(c.outcome, c.prior));
}

INSTANTIATE_TEST_SUITE_P(Contents, FlagContent, ::testing::ValuesIn(ContentCases()),
                         [](const auto& info) {
                             std::string prior = info.param.prior;
                             std::replace(prior.begin(), prior.end(), ',', '_');
                             return std::string(info.param.name) + "_from_" + prior;
                         });

struct OpenFailure {
    const char* name;
    bool directory;
    std::int32_t code;
    const char* message;
};

class FlagOpenFailure : public FlagFile, public ::testing::WithParamInterface<OpenFailure> { };

TEST_P(FlagOpenFailure, OpenFailsThenTheFileAppears)
{
    const OpenFailure& c = GetParam();
    if (c.directory) {
        ASSERT_TRUE(std::filesystem::create_directory("Name.dat"));
    }

    // The open is the step that fails, and it leaves nothing open behind it.
    {
        TFlagReader reader;
        reader.AssignName("Name.dat");
        reader.OpenForInput();
        EXPECT_FALSE(reader.IsOpen());
        EXPECT_EQ(PendingIOResult(), c.code);
        ClearPendingIOResult();
    }

    IndicatorPair pair("off,on");
    const TickOutcome failed = RunTick(pair);
    EXPECT_EQ(failed.code, c.code);
    EXPECT_EQ(failed.message, c.message);
    EXPECT_TRUE(failed.calls.empty());
    EXPECT_EQ(failed.state, "off,on");

    // The failure was taken: nothing is left to surface at a later check.
    EXPECT_EQ(PendingAfterReadFlag(), 0);

    // The first tick after a readable file takes the place applies its flag.
    if (c.directory) {
        ASSERT_TRUE(std::filesystem::remove("Name.dat"));
    }
    ASSERT_TRUE(WriteFile("Name.dat", "1"));
    const TickOutcome next = RunTick(pair);
    EXPECT_EQ(next.code, 0) << next.message;
    EXPECT_EQ(next.state, "on,off");
}

INSTANTIATE_TEST_SUITE_P(Opens, FlagOpenFailure,
                         ::testing::Values(OpenFailure { "missing_file", false, 2, "File not found" },
                                           OpenFailure { "directory_named_Name_dat", true, 5, "File access denied" }),
                         [](const auto& info) { return std::string(info.param.name); });

// Ticks that open the file and close it again, on every platform, seen with
// the platform's own way of finding a handle left open. A failed open leaves
// nothing to leak; the rows where the open succeeds and the tick then fails
// are the platform's own (flag_posix_test.cpp).
struct ManyTicksCase {
    const char* name;
    const char* content;
};

class NoHandleOutlivesTicks : public FlagFile, public ::testing::WithParamInterface<ManyTicksCase> { };

TEST_P(NoHandleOutlivesTicks, OverManyTicks)
{
    ASSERT_TRUE(WriteFile("Name.dat", GetParam().content));
    EXPECT_EQ(TicksEndingOtherwise(ManyTicks, 0), 0);
    EXPECT_FALSE(HandleOpenTo("Name.dat"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, NoHandleOutlivesTicks,
                         ::testing::Values(ManyTicksCase { "flag_1", "1" }, ManyTicksCase { "empty_file", "" }),
                         [](const auto& info) { return std::string(info.param.name); });

}

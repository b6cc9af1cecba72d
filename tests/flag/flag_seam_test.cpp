// The flag reader and the poll tick over a scripted file seam: what a tick asks
// of the operating system, and how failures of the read and the close that the
// real file system hardly ever produces come out of the tick.

#include "FlagTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// A file seam that plays back one file and writes down every call it gets.
// A failing read still fills the buffer with '1' and claims every byte, so a
// reader that used what a failed read left behind would show it.
class ScriptedFiles final : public FlagFiles {
public:
    // The recorded calls spell this number out, so OpenReadClose has to be changed along with it.
    static constexpr Handle TheHandle = 4242;

    explicit ScriptedFiles(std::string content = {}) : content(std::move(content)) { }

    // The call is written down before the script decides, so a refused open still shows in the
    // list. On a refusal the handle is left as the caller passed it.
    std::int32_t Open(const std::string& name, Handle& handle, Requests&) override
    {
        calls.push_back("Open " + name);
        if (openCode != 0)
            return openCode;
        handle = TheHandle;
        return 0;
    }

    std::int32_t Read(Handle handle, std::span<std::byte> into, std::size_t& count, Requests&) override
    {
        calls.push_back("Read " + std::to_string(handle));
        // Kept apart from the call list, so a test can bound the buffer size without tying the
        // expected calls to one exact number.
        readSizes.push_back(into.size());
        if (readCode != 0) {
            std::fill(into.begin(), into.end(), std::byte { '1' });
            count = into.size();
            return readCode;
        }
        // No position is kept: each read starts again at the first byte of content. With 300 bytes
        // and a 128-byte buffer the count is 128. Empty content gives a count of 0 with code 0,
        // which is how the end of the file looks to the reader.
        count = std::min(into.size(), content.size());
        std::memcpy(into.data(), content.data(), count);
        return 0;
    }

    std::int32_t Close(Handle handle, Requests&) override
    {
        calls.push_back("Close " + std::to_string(handle));
        return closeCode;
    }

    std::string content;
    // Zero means success for all three codes. They are read at each call, so a code set after
    // construction holds for the later ticks over the same object too.
    std::int32_t openCode = 0;
    std::int32_t readCode = 0;
    std::int32_t closeCode = 0;
    std::vector<std::string> calls;
    std::vector<std::size_t> readSizes;
};

// The full trace of a tick whose open succeeds. It also holds when the read or the close fails,
// because the close is attempted either way.
const std::vector<std::string> OpenReadClose = { "Open Name.dat", "Read 4242", "Close 4242" };

// Nothing of a failure carries over: the check stays quiet, and the next tick,
// on a sound file holding "0", applies it.
void ExpectNothingCarriesOver(IndicatorPair& pair, FlagFiles& failing)
{
    EXPECT_EQ(PendingAfterReadFlag(failing), 0);
    ScriptedFiles healthy("0");
    // The pair is the one that went through the failure. Callers start it from "on,off" or
    // "on,on", so reaching "off,on" proves that this tick really applied its "0".
    const TickOutcome next = RunTick(pair, healthy);
    EXPECT_EQ(next.code, 0);
    EXPECT_EQ(next.state, "off,on");
}

// GoogleTest accepts letters, digits and underscores in these names and wants them unique within a
// suite, hence spellings such as "bytes_300" and "minus_1" in the tables below.
template<typename Case>
std::string NameOf(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

class FlagSeam : public ::testing::Test {
protected:
    // Each test starts from a clean slate, whatever an earlier one left behind.
    void SetUp() override { ClearPendingIOResult(); }
};

struct CallsCase {
    const char* name;
    std::string content;
    std::int32_t openCode, readCode, closeCode;
    std::vector<std::string> calls;
};

class OneTickTouchesTheFileOnce : public FlagSeam, public ::testing::WithParamInterface<CallsCase> { };

TEST_P(OneTickTouchesTheFileOnce, OneOpenOneReadOneClose)
{
    const CallsCase& c = GetParam();
    ScriptedFiles files(c.content);
    files.openCode = c.openCode;
    files.readCode = c.readCode;
    files.closeCode = c.closeCode;
    IndicatorPair pair("on,on");
    // The outcome is dropped on purpose, since several rows fail by design. What the tick reports
    // is checked by the other suites here.
    RunTick(pair, files);

    // Comparing the whole list pins the order, the number of calls, the file name and the handle
    // passed on. After a refused open it must hold the open alone, with no read or close of a
    // handle that was never given.
    EXPECT_EQ(files.calls, c.calls);
    // A read of 0 bytes would make any file look empty, so the lower bound matters as much as the
    // upper one. When the open fails there are no sizes and the loop checks nothing.
    for (std::size_t size : files.readSizes)
        EXPECT_TRUE(size >= 1 && size <= 128) << "a read asked for " << size << " bytes";
}

// In "bytes_300" a 128-byte read leaves 172 bytes behind, and a reader that went back for them
// would add a second "Read 4242". The literal "\x1A" "0" is split because the hex escape would
// otherwise take the 0 as one more digit.
INSTANTIATE_TEST_SUITE_P(Ticks, OneTickTouchesTheFileOnce,
                         ::testing::Values(CallsCase { "flag_1", "1", 0, 0, 0, OpenReadClose },
                                           CallsCase { "empty_file", "", 0, 0, 0, OpenReadClose },
                                           CallsCase { "end_of_file_mark_first", "\x1A" "0", 0, 0, 0, OpenReadClose },
                                           CallsCase { "bytes_300", std::string("0").append(299, '1'), 0, 0, 0, OpenReadClose },
                                           CallsCase { "open_fails", "1", 2, 0, 0, { "Open Name.dat" } },
                                           CallsCase { "read_fails", "1", 0, 33, 0, OpenReadClose },
                                           CallsCase { "close_fails", "1", 0, 0, 6, OpenReadClose }),
                         NameOf<CallsCase>);

struct ReadFailureCase {
    const char* name;
    std::int32_t readCode, closeCode;
    const char* message;
};

class FailingRead : public FlagSeam, public ::testing::WithParamInterface<ReadFailureCase> { };

// When both steps fail, the read's code wins: with 33 from the read and 31 from the close, the
// tick reports 33. The close must still be attempted, and the indicators stay as they were.
TEST_P(FailingRead, ReportsTheReadAndClosesTheFile)
{
    const ReadFailureCase& c = GetParam();
    ScriptedFiles files("0");
    files.readCode = c.readCode;
    files.closeCode = c.closeCode;
    IndicatorPair pair("on,off");
    const TickOutcome o = RunTick(pair, files);

    EXPECT_EQ(o.code, c.readCode);
    EXPECT_EQ(o.message, c.message);
    EXPECT_EQ(files.calls, OpenReadClose);
    EXPECT_TRUE(o.calls.empty());
    EXPECT_EQ(o.state, "on,off");

    // A close failure dropped behind the read's own is gone for good.
    ExpectNothingCarriesOver(pair, files);
}

INSTANTIATE_TEST_SUITE_P(Reads, FailingRead,
                         ::testing::Values(ReadFailureCase { "lock_violation_close_fine", 33, 0, "I/O error 33" },
                                           ReadFailureCase { "lock_violation_close_fails", 33, 31, "I/O error 33" },
                                           ReadFailureCase { "access_denied_close_fails", 5, 6, "File access denied" },
                                           ReadFailureCase { "network_error_close_denied", 59, 5, "I/O error 59" }),
                         NameOf<ReadFailureCase>);

struct CloseFailureCase {
    const char* name;
    std::string content;
    const char* prior;
    std::int32_t closeCode;
    const char* message;
    char outcome;
};

class FailingClose : public FlagSeam, public ::testing::WithParamInterface<CloseFailureCase> { };

// The close comes after the flag has been read, so its failure is reported without undoing the
// flag. With "0" from "on,on" and close code 5, the tick ends with code 5 and the pair still goes
// to "off,on".
TEST_P(FailingClose, KeepsWhatTheFlagSet)
{
    const CloseFailureCase& c = GetParam();
    ScriptedFiles files(c.content);
    files.closeCode = c.closeCode;
    IndicatorPair pair(c.prior);
    const TickOutcome o = RunTick(pair, files);

    EXPECT_EQ(o.code, c.closeCode);
    EXPECT_EQ(o.message, c.message);
    EXPECT_EQ(o.calls, ExpectedCalls(c.outcome, c.prior, true));
    EXPECT_EQ(o.state, ExpectedState(c.outcome, c.prior));
    EXPECT_EQ(files.calls, OpenReadClose);
    EXPECT_EQ(PendingAfterReadFlag(files), 0);
}

// The '-' rows show that a close failure is reported even when the content gave the tick nothing
// to apply.
INSTANTIATE_TEST_SUITE_P(Closes, FailingClose,
                         ::testing::Values(CloseFailureCase { "one_from_both_enabled", "1", "on,on", 6, "I/O error 6", '1' },
                                           CloseFailureCase { "one_from_zero", "1", "off,on", 31, "I/O error 31", '1' },
                                           CloseFailureCase { "zero_from_both_enabled", "0", "on,on", 5, "File access denied", '0' },
                                           CloseFailureCase { "zero_from_one", "0", "on,off", 59, "I/O error 59", '0' },
                                           CloseFailureCase { "other_byte", "x", "off,on", 6, "I/O error 6", '-' },
                                           CloseFailureCase { "empty_file", "", "on,on", 6, "I/O error 6", '-' }),
                         NameOf<CloseFailureCase>);

class BrokenPipe : public FlagSeam, public ::testing::WithParamInterface<const char*> { };

// Code 109 is the Win32 broken pipe error. Coming from the read it counts as end of file, so the
// tick succeeds and changes nothing, as with an empty file. The scripted read still leaves '1'
// bytes behind, and using them would turn "off,on" into "on,off".
TEST_P(BrokenPipe, IsTheEndOfTheFile)
{
    const std::string prior = GetParam();
    ScriptedFiles files;
    files.readCode = 109;
    IndicatorPair pair(prior);
    const TickOutcome o = RunTick(pair, files);

    EXPECT_EQ(o.code, 0);
    EXPECT_TRUE(o.calls.empty());
    EXPECT_EQ(o.state, prior);
    EXPECT_EQ(files.calls, OpenReadClose);
    EXPECT_EQ(PendingAfterReadFlag(files), 0);
}

// The priors contain commas, which test names may not, so the index stands in: "prior_0" is
// "on,on".
INSTANTIATE_TEST_SUITE_P(Priors, BrokenPipe, ::testing::Values("on,on", "on,off", "off,on"),
                         [](const auto& info) { return "prior_" + std::to_string(info.index); });

struct PendingCase {
    const char* name;
    std::int32_t openCode, readCode, closeCode, pending;
};

class IOCheckTakesThePendingResult : public FlagSeam, public ::testing::WithParamInterface<PendingCase> { };

TEST_P(IOCheckTakesThePendingResult, AfterUncheckedSteps)
{
    const PendingCase& c = GetParam();
    ScriptedFiles files("1");
    files.openCode = c.openCode;
    files.readCode = c.readCode;
    files.closeCode = c.closeCode;
    {
        // All the steps the reader can take, with no check in between: a step
        // that succeeds after a failure does not wipe the failure out.
        TFlagReader reader(files);
        reader.AssignName("Name.dat");
        reader.OpenForInput();
        // In the "open_fails" row the steps end here with 2 pending. In the
        // "read_fails_close_succeeds" row the successful close must leave the 33 in place.
        if (reader.IsOpen()) {
            reader.ReadChar();
            reader.Close();
        }
    }
    // The reader is already destroyed here, so the result has to outlive it. Looking at the result
    // must not clear it either, because IOCheck below has to raise the same code.
    EXPECT_EQ(PendingIOResult(), c.pending);

    // Stays 0 if IOCheck does not throw. Each row expects a nonzero code, so a silent check fails
    // the comparison below.
    std::int32_t raised = 0;
    try {
        IOCheck();
    } catch (const EInOutError& error) {
        raised = error.ErrorCode();
    }
    EXPECT_EQ(raised, c.pending);
    IndicatorPair pair("on,on");
    ExpectNothingCarriesOver(pair, files);
}

INSTANTIATE_TEST_SUITE_P(Steps, IOCheckTakesThePendingResult,
                         ::testing::Values(PendingCase { "open_fails", 2, 0, 0, 2 },
                                           PendingCase { "read_fails_close_succeeds", 0, 33, 0, 33 },
                                           PendingCase { "close_fails", 0, 0, 6, 6 }),
                         NameOf<PendingCase>);

struct ErrorCase {
    const char* name;
    std::int32_t code;
    const char* message;
};

class ErrorTable : public FlagSeam, public ::testing::WithParamInterface<ErrorCase> { };

// The code is injected at the open. Codes 2 to 5 have messages of their own, and the other rows
// expect the number itself, sign included: -1 becomes "I/O error -1".
TEST_P(ErrorTable, CodeAndMessage)
{
    const ErrorCase& c = GetParam();
    ScriptedFiles files("1");
    files.openCode = c.code;
    IndicatorPair pair("on,on");
    // Without this flag, a tick that raised nothing would skip the checks in the handler and pass.
    bool raised = false;
    try {
        // Both sides of a tick, here on one thread.
        ApplyFlag(ReadFlag("Name.dat", files), pair.one, pair.zero);
    } catch (const Exception& error) {
        // Raised as an I/O error, caught where the base class is all that is known.
        raised = true;
        EXPECT_STREQ(error.ClassName(), "EInOutError");
        // The pointer form of the cast gives null on a mismatch, and the ASSERT then leaves the
        // test before the pointer is used.
        const auto* ioError = dynamic_cast<const EInOutError*>(&error);
        ASSERT_NE(ioError, nullptr);
        EXPECT_EQ(ioError->ErrorCode(), c.code);
        EXPECT_EQ(error.Message(), c.message);
    }
    EXPECT_TRUE(raised);
    // An empty journal means that neither indicator was touched, which the final state alone could
    // not show.
    EXPECT_TRUE(pair.journal.empty());
}

// Code 109 is an ordinary error when it comes from the open; BrokenPipe covers the read, where it
// means the end of the file.
INSTANTIATE_TEST_SUITE_P(Codes, ErrorTable,
                         ::testing::Values(ErrorCase { "c2", 2, "File not found" },
                                           ErrorCase { "c3", 3, "Invalid filename" },
                                           ErrorCase { "c4", 4, "Too many open files" },
                                           ErrorCase { "c5", 5, "File access denied" },
                                           ErrorCase { "c32", 32, "I/O error 32" },
                                           ErrorCase { "c33", 33, "I/O error 33" },
                                           ErrorCase { "c109_from_the_open", 109, "I/O error 109" },
                                           ErrorCase { "c1921", 1921, "I/O error 1921" },
                                           ErrorCase { "minus_1", -1, "I/O error -1" }),
                         NameOf<ErrorCase>);

}

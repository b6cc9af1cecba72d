// The flag reader on Win32, where the share modes are the system's own: a
// second process that holds the file open decides whether a tick may read it,
// and a tick that holds it keeps writers out.

#include "FlagTestSupport.h"
#include "TestPlatform.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

// share_holder in the working directory: it opens Name.dat as told and holds
// it until released.
class Holder {
public:
    // Starts the child with one pipe as its input and one as its output. Nothing is thrown on
    // failure: Answer() then returns an empty line, which fails the caller's comparison with
    // "held".
    explicit Holder(const std::string& arguments)
    {
        SECURITY_ATTRIBUTES inherit {};
        inherit.nLength = sizeof inherit;
        // Makes both ends of each pipe inheritable, and the test's own ends lose that again below.
        // A child that inherited a copy of m_input would keep its own input open and never see it
        // close.
        inherit.bInheritHandle = TRUE;
        HANDLE childInput = nullptr;
        HANDLE childOutput = nullptr;
        if (!::CreatePipe(&childInput, &m_input, &inherit, 0) || !::CreatePipe(&m_output, &childOutput, &inherit, 0))
            return;
        ::SetHandleInformation(m_input, HANDLE_FLAG_INHERIT, 0);
        ::SetHandleInformation(m_output, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA startup {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        // The test closes its copies of the child's ends after the start. A copy of childOutput
        // kept here would leave Answer() waiting even after the child had ended.
        startup.hStdInput = childInput;
        startup.hStdOutput = childOutput;
        startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
        const std::string program = BesideThisProgram("share_holder.exe").string();
        // The first word becomes argv[0], so "write readwrite" arrives as argv[1] "write" and
        // argv[2] "readwrite".
        std::string commandLine = "share_holder " + arguments;
        if (::CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                             &startup, &m_process))
            ::CloseHandle(m_process.hThread);
        ::CloseHandle(childInput);
        ::CloseHandle(childOutput);
    }

    ~Holder()
    {
        // Must come before the process handle is closed, because the wait needs that handle.
        Release();
        if (m_output)
            ::CloseHandle(m_output);
        if (m_process.hProcess)
            ::CloseHandle(m_process.hProcess);
    }

    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    // "held", or "refused <code>".
    std::string Answer()
    {
        std::string line;
        char c = 0;
        DWORD got = 0;
        // Blocks until the newline or the end of the pipe. The child answers after its open
        // attempt, so once this returns the file is already held or refused.
        while (::ReadFile(m_output, &c, 1, &got, nullptr) && got == 1 && c != '\n')
            if (c != '\r')
                line += c;
        return line;
    }

    // Lets go of the file and waits until the holder has ended.
    void Release()
    {
        if (m_input) {
            ::CloseHandle(m_input);
            // The destructor calls Release() again, and the null keeps it from closing the same
            // handle twice.
            m_input = nullptr;
        }
        // Closing the pipe just tells the child to finish; the file is free once the child has
        // closed it or ended. The wait gives up after 10 seconds.
        if (m_process.hProcess)
            ::WaitForSingleObject(m_process.hProcess, 10000);
    }

private:
    HANDLE m_input = nullptr;
    HANDLE m_output = nullptr;
    PROCESS_INFORMATION m_process {};
};

class FlagWin32 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearPendingIOResult();
        ASSERT_TRUE(WriteFile("Name.dat", "1"));
    }
    ScopedWorkingDirectory m_directory;
};

struct HolderCase {
    const char* name;
    const char* holder;
    std::int32_t code;
    const char* message;
};

class FileHeldByAnotherProcess : public FlagWin32, public ::testing::WithParamInterface<HolderCase> { };

// A refused tick leaves "on,on" alone, while a successful one applies the "1" from SetUp() and
// gives "on,off".
TEST_P(FileHeldByAnotherProcess, DecidesTheOpen)
{
    const HolderCase& c = GetParam();
    Holder holder(c.holder);
    ASSERT_EQ(holder.Answer(), "held");

    IndicatorPair pair("on,on");
    const TickOutcome held = RunTick(pair);
    EXPECT_EQ(held.code, c.code);
    EXPECT_EQ(held.message, c.message);
    EXPECT_EQ(held.state, c.code == 0 ? "on,off" : "on,on");

    // The next tick after the holder has let go reads the file.
    holder.Release();
    // Has to follow Release(), since a holder that does not share writes would refuse this one.
    // The new "0" makes the second result differ from both possible first ones.
    ASSERT_TRUE(WriteFile("Name.dat", "0"));
    const TickOutcome released = RunTick(pair);
    EXPECT_EQ(released.code, 0) << released.message;
    EXPECT_EQ(released.state, "off,on");
}

// Share modes must fit both ways. The writer shares everything and is still in the way, because
// the reader does not let writers in beside it; "read none" is in the way through its own share
// mode.
INSTANTIATE_TEST_SUITE_P(
    Holders, FileHeldByAnotherProcess,
    ::testing::Values(HolderCase { "writer_sharing_reads", "write readwrite", 32, "I/O error 32" },
                      HolderCase { "reader_sharing_nothing", "read none", 32, "I/O error 32" },
                      HolderCase { "reader_sharing_reads", "read read", 0, "" },
                      HolderCase { "reader_sharing_reads_and_writes", "read readwrite", 0, "" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlagWin32, WritersAreKeptOutWhileTheReaderHoldsTheFile)
{
    TFlagReader reader;
    reader.AssignName("Name.dat");
    reader.OpenForInput();
    IOCheck();
    ASSERT_TRUE(reader.IsOpen());
    {
        // The block ends both children before the reader closes. The refused writer asks to share
        // reads and writes, so the refusal comes from the reader's share mode.
        Holder writer("write readwrite");
        EXPECT_EQ(writer.Answer(), "refused 32");
        Holder otherReader("read readwrite");
        EXPECT_EQ(otherReader.Answer(), "held");
    }
    reader.Close();
    IOCheck();

    // The same request that was refused above now succeeds, which ties the refusal to the open
    // reader.
    Holder writer("write readwrite");
    EXPECT_EQ(writer.Answer(), "held");
}

}

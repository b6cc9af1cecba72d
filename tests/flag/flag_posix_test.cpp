// The flag reader on Linux, where locks stand in for Win32's share modes:
// locks held by other processes, an unreadable file, the errors of the file
// system that the error table maps, and named pipes, which must never hold up
// a tick. Second processes are forked children.

#include "FlagTestSupport.h"
#include "TestPlatform.h"
#include "components/WorkerThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <memory>
#include <ostream>
#include <signal.h>
#include <sstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The uid and gid that a root test drops to for the unreadable-file case.
constexpr uid_t UnprivilegedId = 65534;

// How many descriptors the process holds open, whatever they are for.
int OpenDescriptorCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

struct ScopedFd {
    int fd = -1;
    ~ScopedFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

void WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0 && errno != EINTR)
            return;
        if (n > 0)
            done += static_cast<std::size_t>(n);
    }
}

// A forked child that reports to the test through one pipe and waits for word
// to finish on another (the test closing its end). Every other descriptor is
// closed in the child, so the child never keeps the test's copy of the flag
// file, or a lock that rides on it, alive.
class ChildProcess {
public:
    // body(reportFd, commandFd) runs in the child; its result is the exit code.
    template<typename Body>
    explicit ChildProcess(Body body)
    {
        int report[2];
        int command[2];
        if (::pipe2(report, O_CLOEXEC) != 0)
            return;
        if (::pipe2(command, O_CLOEXEC) != 0) {
            ::close(report[0]);
            ::close(report[1]);
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(report[0]);
            ::close(command[1]);
            const unsigned low = static_cast<unsigned>(std::min(report[1], command[0]));
            const unsigned high = static_cast<unsigned>(std::max(report[1], command[0]));
            ::close_range(3, low - 1, 0);
            ::close_range(low + 1, high - 1, 0);
            ::close_range(high + 1, ~0U, 0);
            ::_exit(body(report[1], command[0]));
        }
        ::close(report[1]);
        ::close(command[0]);
        if (m_pid < 0) {
            ::close(report[0]);
            ::close(command[1]);
            return;
        }
        m_report = report[0];
        m_command = command[1];
    }

    ~ChildProcess()
    {
        if (m_pid > 0 && !HasExited()) {
            ::kill(m_pid, SIGKILL);
            Reap(0);
        }
        CloseEnds();
    }

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }

    // Everything the child reported up to a newline, or up to its exit.
    std::string ReadLine()
    {
        std::string line;
        char c = 0;
        while (true) {
            const ssize_t n = ::read(m_report, &c, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0 || c == '\n')
                return line;
            line += c;
        }
    }

    bool HasExited() { return m_pid > 0 && (m_reaped || Reap(WNOHANG)); }

    // Waits for the child's end, up to `limit`.
    bool AwaitExit(std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!HasExited()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Tells the child to finish and waits until it has, so whatever it held is let go.
    void Release()
    {
        if (m_command >= 0) {
            ::close(m_command);
            m_command = -1;
        }
        if (m_pid > 0 && !m_reaped)
            Reap(0);
    }

    // Blocks until told to finish; the child side of Release().
    static void AwaitRelease(int command)
    {
        char c = 0;
        ssize_t n;
        do {
            n = ::read(command, &c, 1);
        } while (n < 0 && errno == EINTR);
    }

private:
    bool Reap(int options)
    {
        int status = 0;
        pid_t got;
        do {
            got = ::waitpid(m_pid, &status, options);
        } while (got < 0 && errno == EINTR);
        if (got == m_pid)
            m_reaped = true;
        return m_reaped;
    }

    void CloseEnds()
    {
        if (m_report >= 0)
            ::close(m_report);
        if (m_command >= 0)
            ::close(m_command);
        m_report = m_command = -1;
    }

    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_report = -1;
    int m_command = -1;
};

enum class LockKind { FlockExclusive, FlockShared, WriteRange, ReadRange };

// A second process that opens Name.dat, tries to take the lock and holds what
// it got until released. It answers "locked" or "refused" (or "unopened").
std::unique_ptr<ChildProcess> LockInAnotherProcess(LockKind kind, off_t start = 0, off_t length = 0)
{
    return std::make_unique<ChildProcess>([=](int report, int command) {
        const int fd = ::open("Name.dat", kind == LockKind::WriteRange ? O_RDWR : O_RDONLY);
        bool taken = false;
        if (fd >= 0) {
            switch (kind) {
            case LockKind::FlockExclusive:
                taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
                break;
            case LockKind::FlockShared:
                taken = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
                break;
            case LockKind::WriteRange:
            case LockKind::ReadRange: {
                struct flock range { };
                range.l_type = kind == LockKind::WriteRange ? F_WRLCK : F_RDLCK;
                range.l_whence = SEEK_SET;
                range.l_start = start;
                range.l_len = length;
                taken = ::fcntl(fd, F_SETLK, &range) == 0;
                break;
            }
            }
        }
        WriteAll(report, fd < 0 ? "unopened\n" : taken ? "locked\n" : "refused\n");
        ChildProcess::AwaitRelease(command);
        return 0;
    });
}

// What a child does to itself before its tick: "" once done, else what failed.
using ChildSetup = std::function<std::string()>;

// Gives up root for `user`, who may read only what any user may.
ChildSetup BecomeUser(uid_t user)
{
    return [user]() -> std::string {
        if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)
            return std::string("could not change user: ") + std::strerror(errno);
        return {};
    };
}

// Lowers the limit of open descriptors to those already open, so that the
// next open finds none left.
std::string UseUpTheOpenFiles()
{
    const int lowestFree = ::dup(STDERR_FILENO);
    if (lowestFree < 0)
        return std::string("dup: ") + std::strerror(errno);
    ::close(lowestFree);
    struct rlimit limit { };
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return std::string("getrlimit: ") + std::strerror(errno);
    limit.rlim_cur = static_cast<rlim_t>(lowestFree);
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        return std::string("setrlimit: ") + std::strerror(errno);
    return {};
}

// Runs one tick in a forked child, after `setup` when given, and returns how
// it ended. The child also guards against a tick that never ends: the test
// fails instead of hanging, and the child is killed.
TickOutcome RunTickInChild(const std::string& prior, const ChildSetup& setup = {})
{
    ChildProcess child([&](int report, int) {
        if (setup) {
            if (const std::string failed = setup(); !failed.empty()) {
                WriteAll(report, failed + "\n");
                return 1;
            }
        }
        IndicatorPair pair(prior);
        const TickOutcome o = RunTick(pair);
        std::string calls;
        for (const auto& call : o.calls)
            calls += (calls.empty() ? "" : " ") + call;
        WriteAll(report, std::to_string(o.code) + "\t" + o.message + "\t" + o.state + "\t" + calls + "\n");
        return 0;
    });
    TickOutcome outcome;
    outcome.code = -1;
    if (!child.Started()) {
        ADD_FAILURE() << "no child process";
        return outcome;
    }
    if (!child.AwaitExit(std::chrono::seconds(10))) {
        ADD_FAILURE() << "the tick in the child process did not end";
        return outcome;
    }

    std::istringstream fields(child.ReadLine());
    std::string code;
    std::string calls;
    if (!std::getline(fields, code, '\t') || !std::getline(fields, outcome.message, '\t')
        || !std::getline(fields, outcome.state, '\t')) {
        ADD_FAILURE() << "the child reported: " << fields.str();
        return outcome;
    }
    std::getline(fields, calls);
    outcome.code = std::stoi(code);
    std::istringstream callList(calls);
    for (std::string call; callList >> call;)
        outcome.calls.push_back(call);
    return outcome;
}

class FlagPosix : public ::testing::Test {
protected:
    void SetUp() override { ClearPendingIOResult(); }
    ScopedWorkingDirectory m_directory;
};

TEST_F(FlagPosix, UnreadableFileIsAccessDenied)
{
    ASSERT_TRUE(WriteFile("Name.dat", "1"));
    ASSERT_EQ(::chmod("Name.dat", 0), 0);

    // Root reads anything, so as root the tick runs in a child that has given
    // up its privileges; it still has to look the name up in this directory.
    ChildSetup user;
    if (::geteuid() == 0) {
        user = BecomeUser(UnprivilegedId);
        ASSERT_EQ(::chmod(".", 0711), 0);
    }

    const TickOutcome denied = RunTickInChild("on,on", user);
    EXPECT_EQ(denied.code, 5);
    EXPECT_EQ(denied.message, "File access denied");
    EXPECT_TRUE(denied.calls.empty());
    EXPECT_EQ(denied.state, "on,on");

    // The same child reads the file once it may: the refusal was the file's mode.
    ASSERT_EQ(::chmod("Name.dat", 0644), 0);
    const TickOutcome allowed = RunTickInChild("on,on", user);
    EXPECT_EQ(allowed.code, 0) << allowed.message;
    EXPECT_EQ(allowed.state, "on,off");
}

// Ways of making the name Name.dat lead the system into one of its errors.
enum class Trap {
    LinkToItself,          // ELOOP
    DanglingLink,          // ENOENT
    LinkThroughAFile,      // ENOTDIR
    LinkWithTooLongAName,  // ENAMETOOLONG
    Socket,                // ENXIO
    ProcessMemory,         // EIO, from the read
    NoDescriptorLeft,      // EMFILE, in a child whose limit is used up
};

bool Lay(Trap trap)
{
    switch (trap) {
    case Trap::LinkToItself:
        return ::symlink("Name.dat", "Name.dat") == 0;
    case Trap::DanglingLink:
        return ::symlink("gone.dat", "Name.dat") == 0;
    case Trap::LinkThroughAFile:
        return WriteFile("plain.dat", "1") && ::symlink("plain.dat/Name.dat", "Name.dat") == 0;
    case Trap::LinkWithTooLongAName:
        // One name longer than any that a directory can hold.
        return ::symlink(std::string(NAME_MAX + 1, 'n').c_str(), "Name.dat") == 0;
    case Trap::Socket: {
        // The socket's file stays when the socket itself is closed.
        ScopedFd listener { ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) };
        sockaddr_un address { };
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, "Name.dat");
        return listener.fd >= 0
               && ::bind(listener.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    case Trap::ProcessMemory:
        // The reading process's own memory opens as a file, and a read at
        // offset 0, where nothing is mapped, fails with EIO.
        return ::symlink("/proc/self/mem", "Name.dat") == 0;
    case Trap::NoDescriptorLeft:
        return WriteFile("Name.dat", "1");
    }
    return false;
}

struct SystemErrorCase {
    const char* name;
    Trap trap;
    std::int32_t code;
    const char* message;
};

void PrintTo(const SystemErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

class SystemError : public FlagPosix, public ::testing::WithParamInterface<SystemErrorCase> { };

TEST_P(SystemError, IsReportedUnderItsCode)
{
    const SystemErrorCase& c = GetParam();
    ASSERT_TRUE(Lay(c.trap)) << std::strerror(errno);

    TickOutcome o;
    if (c.trap == Trap::NoDescriptorLeft) {
        o = RunTickInChild("on,off", UseUpTheOpenFiles);
    } else {
        IndicatorPair pair("on,off");
        o = RunTick(pair);
    }
    EXPECT_EQ(o.code, c.code);
    EXPECT_EQ(o.message, c.message);
    EXPECT_TRUE(o.calls.empty());
    EXPECT_EQ(o.state, "on,off");
}

// Each row is one line of the table of Linux errors in docs/linux.md, met for real.
INSTANTIATE_TEST_SUITE_P(
    Errors, SystemError,
    ::testing::Values(SystemErrorCase { "loop_of_symbolic_links", Trap::LinkToItself, 1921, "I/O error 1921" },
                      SystemErrorCase { "dangling_symbolic_link", Trap::DanglingLink, 2, "File not found" },
                      SystemErrorCase { "link_through_a_file", Trap::LinkThroughAFile, 3, "Invalid filename" },
                      SystemErrorCase { "link_to_a_name_too_long", Trap::LinkWithTooLongAName, 3, "Invalid filename" },
                      SystemErrorCase { "too_many_open_files", Trap::NoDescriptorLeft, 4, "Too many open files" },
                      SystemErrorCase { "socket", Trap::Socket, 21, "I/O error 21" },
                      SystemErrorCase { "read_fails_in_the_device", Trap::ProcessMemory, 30, "I/O error 30" }),
    [](const auto& info) { return std::string(info.param.name); });

struct LockCase {
    const char* name;
    LockKind kind;
    off_t start;
    off_t length; // 0: to the end of the file and beyond
    std::int32_t code;
    const char* message;
};

class LockHeldByAnotherProcess : public FlagPosix, public ::testing::WithParamInterface<LockCase> { };

TEST_P(LockHeldByAnotherProcess, DecidesTheTick)
{
    const LockCase& c = GetParam();
    // Long enough that the locks beyond the first read's 128 bytes cover real bytes.
    ASSERT_TRUE(WriteFile("Name.dat", "1" + std::string(299, '\n')));

    auto holder = LockInAnotherProcess(c.kind, c.start, c.length);
    ASSERT_TRUE(holder->Started());
    ASSERT_EQ(holder->ReadLine(), "locked");

    IndicatorPair pair("on,on");
    const int descriptorsBefore = OpenDescriptorCount();
    const TickOutcome held = RunTick(pair);
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
    EXPECT_EQ(held.code, c.code);
    EXPECT_EQ(held.message, c.message);
    EXPECT_EQ(held.calls, ExpectedCalls(c.code == 0 ? '1' : '-', "on,on"));
    EXPECT_EQ(held.state, ExpectedState(c.code == 0 ? '1' : '-', "on,on"));

    // Once the other process has let go, the next tick reads the file again.
    holder->Release();
    ASSERT_TRUE(WriteFile("Name.dat", "0"));
    const TickOutcome released = RunTick(pair);
    EXPECT_EQ(released.code, 0) << released.message;
    EXPECT_EQ(released.state, "off,on");
}

INSTANTIATE_TEST_SUITE_P(
    Locks, LockHeldByAnotherProcess,
    ::testing::Values(LockCase { "exclusive_flock", LockKind::FlockExclusive, 0, 0, 32, "I/O error 32" },
                      LockCase { "shared_flock", LockKind::FlockShared, 0, 0, 0, "" },
                      LockCase { "write_lock_on_byte_0", LockKind::WriteRange, 0, 1, 33, "I/O error 33" },
                      LockCase { "write_lock_on_byte_127", LockKind::WriteRange, 127, 1, 33, "I/O error 33" },
                      LockCase { "write_lock_on_the_whole_file", LockKind::WriteRange, 0, 0, 33, "I/O error 33" },
                      LockCase { "write_lock_from_byte_128_on", LockKind::WriteRange, 128, 0, 0, "" },
                      LockCase { "read_lock_on_byte_0", LockKind::ReadRange, 0, 1, 0, "" }),
    [](const auto& info) { return std::string(info.param.name); });

struct HolderCase {
    const char* name;
    LockKind kind;
    const char* whileOpen;
};

class OtherProcessWhileReaderHoldsFile : public FlagPosix, public ::testing::WithParamInterface<HolderCase> { };

TEST_P(OtherProcessWhileReaderHoldsFile, SharesWithReadersOnly)
{
    const HolderCase& c = GetParam();
    ASSERT_TRUE(WriteFile("Name.dat", "1"));

    TFlagReader reader;
    reader.AssignName("Name.dat");
    reader.OpenForInput();
    IOCheck();
    ASSERT_TRUE(reader.IsOpen());
    {
        auto other = LockInAnotherProcess(c.kind);
        ASSERT_TRUE(other->Started());
        EXPECT_EQ(other->ReadLine(), c.whileOpen);
    }
    reader.Close();
    IOCheck();

    // With the reader closed nobody is kept out: the refusal was the reader's.
    auto other = LockInAnotherProcess(c.kind);
    ASSERT_TRUE(other->Started());
    EXPECT_EQ(other->ReadLine(), "locked");
}

INSTANTIATE_TEST_SUITE_P(Others, OtherProcessWhileReaderHoldsFile,
                         ::testing::Values(HolderCase { "writer_asks_for_an_exclusive_flock", LockKind::FlockExclusive, "refused" },
                                           HolderCase { "reader_asks_for_a_shared_flock", LockKind::FlockShared, "locked" }),
                         [](const auto& info) { return std::string(info.param.name); });

// The rows of the handle count that only Linux has: the open succeeds and
// the tick then refuses the file, or the read fails. The rows of every
// platform are in flag_reader_test.cpp.
struct ManyTicksCase {
    const char* name;
    const char* setup; // "directory", "flock" or "range"
    std::int32_t code;
};

class NoDescriptorOutlivesTicks : public FlagPosix, public ::testing::WithParamInterface<ManyTicksCase> { };

TEST_P(NoDescriptorOutlivesTicks, OverManyTicks)
{
    const ManyTicksCase& c = GetParam();
    const std::string setup = c.setup;
    std::unique_ptr<ChildProcess> holder;
    if (setup == "directory") {
        ASSERT_TRUE(std::filesystem::create_directory("Name.dat"));
    } else {
        ASSERT_TRUE(WriteFile("Name.dat", "1"));
        holder = setup == "flock" ? LockInAnotherProcess(LockKind::FlockExclusive)
                                  : LockInAnotherProcess(LockKind::WriteRange, 0, 1);
        ASSERT_TRUE(holder->Started());
        ASSERT_EQ(holder->ReadLine(), "locked");
    }

    EXPECT_EQ(TicksEndingOtherwise(ManyTicks, c.code), 0);
    EXPECT_FALSE(HandleOpenTo("Name.dat"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, NoDescriptorOutlivesTicks,
                         ::testing::Values(ManyTicksCase { "directory", "directory", 5 },
                                           ManyTicksCase { "exclusive_flock_in_another_process", "flock", 32 },
                                           ManyTicksCase { "write_lock_on_byte_0_in_another_process", "range", 33 }),
                         [](const auto& info) { return std::string(info.param.name); });

struct PipeCase {
    const char* name;
    bool writerOpen;
    std::string sent;
    char outcome;
};

class NamedPipe : public FlagPosix, public ::testing::WithParamInterface<PipeCase> { };

TEST_P(NamedPipe, NeverBlocksTheTick)
{
    const PipeCase& c = GetParam();
    ASSERT_EQ(::mkfifo("Name.dat", 0600), 0);

    // Opening read-write does not wait for a reader, so the test itself can be
    // the writer that keeps the pipe alive.
    ScopedFd writer;
    if (c.writerOpen) {
        writer.fd = ::open("Name.dat", O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(writer.fd, 0);
        ASSERT_EQ(::write(writer.fd, c.sent.data(), c.sent.size()), ssize_t(c.sent.size()));
    }

    const TickOutcome o = RunTickInChild("off,on");
    EXPECT_EQ(o.code, 0) << o.message;
    EXPECT_EQ(o.calls, ExpectedCalls(c.outcome, "off,on"));
    EXPECT_EQ(o.state, ExpectedState(c.outcome, "off,on"));
}

INSTANTIATE_TEST_SUITE_P(Pipes, NamedPipe,
                         ::testing::Values(PipeCase { "no_writer", false, "", '-' },
                                           PipeCase { "writer_that_sends_nothing", true, "", '-' },
                                           PipeCase { "writer_that_sent_1", true, "1", '1' }),
                         [](const auto& info) { return std::string(info.param.name); });

// The end of the session comes as a signal, and the main thread takes it;
// should it land on the worker's thread, which may wait in the file system
// for good, it would never be taken. So a thread of the program's own starts
// with the process's signals blocked, from its first instruction on, whatever
// the thread that made it had blocked; and that thread's own are as they were.
TEST(Worker, ThreadsOfItsOwnStartWithTheProcessSignalsBlocked)
{
    sigset_t none;
    sigset_t before;
    sigemptyset(&none);
    ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, &none, &before), 0);
    sigset_t atStart;
    sigemptyset(&atStart);
    StartThreadWithoutSignals([&atStart] { ::pthread_sigmask(SIG_BLOCK, nullptr, &atStart); }).join();
    sigset_t makers;
    ::pthread_sigmask(SIG_SETMASK, &before, &makers);
    for (const int signal : { SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGCHLD }) {
        EXPECT_EQ(sigismember(&atStart, signal), 1) << "signal " << signal << " may land on the new thread";
        EXPECT_EQ(sigismember(&makers, signal), 0) << "signal " << signal << " left blocked on its maker";
    }
    EXPECT_EQ(sigismember(&atStart, SIGSEGV), 0) << "a fault of the thread's own must reach it";
}

TEST(Worker, KeepsTheProcessSignalsOffItsThread)
{
    sigset_t none;
    sigset_t before;
    sigemptyset(&none);
    ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, &none, &before), 0);
    sigset_t onWorker;
    sigemptyset(&onWorker);
    {
        TComponent owner(nullptr);
        TWorker& worker = owner.CreateComponent<TWorker>();
        ASSERT_TRUE(worker.Start([&onWorker] {
            ::pthread_sigmask(SIG_BLOCK, nullptr, &onWorker);
            return TWorker::Reply();
        }));
        AwaitIdle(worker);
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    for (const int signal : { SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGCHLD })
        EXPECT_EQ(sigismember(&onWorker, signal), 1) << "signal " << signal << " may land on the worker";
    EXPECT_EQ(sigismember(&onWorker, SIGSEGV), 0) << "a fault of the worker's own must reach it";
}

}

// The flag reader and the poll tick against real files, directories, named
// pipes and locks held by other processes, each test in a fresh temporary
// working directory: the tick looks for the relative name "Name.dat".

#include "FlagTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <memory>
#include <optional>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The uid and gid that a root test drops to for the unreadable-file case.
constexpr uid_t UnprivilegedId = 65534;

// The number of Name.dat ticks per failing kind in the descriptor count.
constexpr int ManyTicks = 200;

bool WriteFlagFile(const QByteArray& content)
{
    QFile file("Name.dat");
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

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
    QByteArray ReadLine()
    {
        QByteArray line;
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

// Runs one tick in a forked child, as `user` when given, and returns how it
// ended. The child also guards against a tick that never ends: the test fails
// instead of hanging, and the child is killed.
void RunTickInChild(const std::string& prior, std::optional<uid_t> user, TickOutcome& outcome)
{
    ChildProcess child([&](int report, int) {
        if (user && (::setgroups(0, nullptr) != 0 || ::setgid(*user) != 0 || ::setuid(*user) != 0)) {
            WriteAll(report, std::string("could not change user: ") + std::strerror(errno) + "\n");
            return 1;
        }
        IndicatorPair pair(prior);
        const TickOutcome o = RunTick(pair);
        std::string calls;
        for (const auto& call : o.calls)
            calls += (calls.empty() ? "" : " ") + call;
        WriteAll(report, std::to_string(o.code) + "\t" + o.message + "\t" + o.state + "\t" + calls + "\n");
        return 0;
    });
    QVERIFY(child.Started());
    QTRY_VERIFY2_WITH_TIMEOUT(child.HasExited(), "the tick in the child process did not end", 10000);

    const QByteArray line = child.ReadLine();
    const QList<QByteArray> fields = line.split('\t');
    QVERIFY2(fields.size() == 4, line.constData());
    outcome.code = fields[0].toInt();
    outcome.message = fields[1].toStdString();
    outcome.state = fields[2].toStdString();
    outcome.calls.clear();
    for (const QByteArray& call : fields[3].split(' '))
        if (!call.isEmpty())
            outcome.calls.push_back(call.toStdString());
}

}

Q_DECLARE_METATYPE(LockKind)

class FlagFileTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void flagCharacterAndIndicators_data();
    void flagCharacterAndIndicators();
    void openFailsThenFileAppears_data();
    void openFailsThenFileAppears();
    void unreadableFile();
    void lockHeldByAnotherProcess_data();
    void lockHeldByAnotherProcess();
    void otherProcessWhileReaderHoldsFile_data();
    void otherProcessWhileReaderHoldsFile();
    void noDescriptorOutlivesTicks_data();
    void noDescriptorOutlivesTicks();
    void namedPipeNeverBlocks_data();
    void namedPipeNeverBlocks();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousDir;
};

void FlagFileTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void FlagFileTest::cleanup()
{
    QDir::setCurrent(m_previousDir);
    m_dir.reset();
}

void FlagFileTest::flagCharacterAndIndicators_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("flag");
    QTest::addColumn<char>("outcome");
    QTest::addColumn<QString>("prior");

    struct Row {
        const char* name;
        QByteArray content;
        int flag;
        char outcome; // '1', '0', or '-' for "leaves the indicators alone"
    };
    const Row rows[] = {
        { "1", "1", '1', '1' },
        { "0", "0", '0', '0' },
        { "empty file", "", 0x1A, '-' },
        { "end-of-file mark then 1", QByteArray("\x1A" "1\r\n"), 0x1A, '-' },
        { "1 CR LF", "1\r\n", '1', '1' },
        { "10", "10", '1', '1' },
        { "01", "01", '0', '0' },
        { "UTF-8 byte-order mark then 1", "\xEF\xBB\xBF" "1", 0xEF, '-' },
        { "blank then 1", " 1", ' ', '-' },
        { "tab then 0", "\t0", '\t', '-' },
        { "CR then 1", "\r1", '\r', '-' },
        { "LF then 0", "\n0", '\n', '-' },
        { "NUL then 1", QByteArray("\0" "1", 2), 0x00, '-' },
        { "200 bytes starting with 0", "0" + QByteArray(199, '1'), '0', '0' },
    };
    for (const Row& row : rows)
        for (const char* prior : { "on,on", "on,off", "off,on" })
            QTest::addRow("%s, from %s", row.name, prior) << row.content << row.flag << row.outcome << QString(prior);
}

void FlagFileTest::flagCharacterAndIndicators()
{
    QFETCH(QByteArray, content);
    QFETCH(int, flag);
    QFETCH(char, outcome);
    QFETCH(QString, prior);
    QVERIFY(WriteFlagFile(content));

    // The character itself, as the reader delivers it.
    {
        TFlagReader reader;
        reader.AssignName("Name.dat");
        reader.OpenForInput();
        IOCheck();
        const int read = reader.ReadChar();
        IOCheck();
        reader.Close();
        IOCheck();
        QCOMPARE(read, flag);
    }

    // What the tick makes of it.
    IndicatorPair pair(prior.toStdString());
    const TickOutcome o = RunTick(pair);
    QCOMPARE(o.code, 0);
    QCOMPARE(ToQt(o.calls), ExpectedCalls(outcome));
    QCOMPARE(QString::fromStdString(o.state), ExpectedState(outcome, prior));
}

void FlagFileTest::openFailsThenFileAppears_data()
{
    QTest::addColumn<bool>("directory");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("missing file") << false << 2 << "File not found";
    QTest::newRow("directory named Name.dat") << true << 5 << "File access denied";
}

void FlagFileTest::openFailsThenFileAppears()
{
    QFETCH(bool, directory);
    QFETCH(int, code);
    QFETCH(QString, message);
    if (directory)
        QVERIFY(QDir().mkdir("Name.dat"));

    // The open is the step that fails, and it leaves nothing open behind it.
    {
        TFlagReader reader;
        reader.AssignName("Name.dat");
        reader.OpenForInput();
        QVERIFY(!reader.IsOpen());
        QCOMPARE(PendingIOResult(), code);
        ClearPendingIOResult();
    }

    IndicatorPair pair("off,on");
    const TickOutcome failed = RunTick(pair);
    QCOMPARE(failed.code, code);
    QCOMPARE(QString::fromStdString(failed.message), message);
    QVERIFY(failed.calls.empty());
    QCOMPARE(QString::fromStdString(failed.state), "off,on");

    // The failure was taken: nothing is left to surface at a later check.
    QCOMPARE(PendingIOResult(), 0);
    QVERIFY_THROWS_NO_EXCEPTION(IOCheck());

    // The first tick after a readable file takes the place applies its flag.
    if (directory)
        QVERIFY(QDir().rmdir("Name.dat"));
    QVERIFY(WriteFlagFile("1"));
    const TickOutcome next = RunTick(pair);
    QCOMPARE(next.code, 0);
    QCOMPARE(QString::fromStdString(next.state), "on,off");
}

void FlagFileTest::unreadableFile()
{
    QVERIFY(WriteFlagFile("1"));
    QCOMPARE(::chmod("Name.dat", 0), 0);

    // Root reads anything, so as root the tick runs in a child that has given
    // up its privileges; it still has to look the name up in this directory.
    std::optional<uid_t> user;
    if (::geteuid() == 0) {
        user = UnprivilegedId;
        QCOMPARE(::chmod(".", 0711), 0);
    }

    TickOutcome denied;
    RunTickInChild("on,on", user, denied);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(denied.code, 5);
    QCOMPARE(QString::fromStdString(denied.message), "File access denied");
    QVERIFY(denied.calls.empty());
    QCOMPARE(QString::fromStdString(denied.state), "on,on");

    // The same child reads the file once it may: the refusal was the file's mode.
    QCOMPARE(::chmod("Name.dat", 0644), 0);
    TickOutcome allowed;
    RunTickInChild("on,on", user, allowed);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(allowed.code, 0);
    QCOMPARE(QString::fromStdString(allowed.state), "on,off");
}

void FlagFileTest::lockHeldByAnotherProcess_data()
{
    QTest::addColumn<LockKind>("kind");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("length"); // 0: to the end of the file and beyond
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("exclusive flock") << LockKind::FlockExclusive << 0LL << 0LL << 32 << "I/O error 32";
    QTest::newRow("shared flock") << LockKind::FlockShared << 0LL << 0LL << 0 << "";
    QTest::newRow("write lock on byte 0") << LockKind::WriteRange << 0LL << 1LL << 33 << "I/O error 33";
    QTest::newRow("write lock on byte 127") << LockKind::WriteRange << 127LL << 1LL << 33 << "I/O error 33";
    QTest::newRow("write lock on the whole file") << LockKind::WriteRange << 0LL << 0LL << 33 << "I/O error 33";
    QTest::newRow("write lock from byte 128 on") << LockKind::WriteRange << 128LL << 0LL << 0 << "";
    QTest::newRow("read lock on byte 0") << LockKind::ReadRange << 0LL << 1LL << 0 << "";
}

void FlagFileTest::lockHeldByAnotherProcess()
{
    QFETCH(LockKind, kind);
    QFETCH(qint64, start);
    QFETCH(qint64, length);
    QFETCH(int, code);
    QFETCH(QString, message);
    // Long enough that the locks beyond the first read's 128 bytes cover real bytes.
    QVERIFY(WriteFlagFile("1" + QByteArray(299, '\n')));

    auto holder = LockInAnotherProcess(kind, start, length);
    QVERIFY(holder->Started());
    QCOMPARE(holder->ReadLine(), "locked");

    IndicatorPair pair("on,on");
    const int descriptorsBefore = OpenDescriptorCount();
    const TickOutcome held = RunTick(pair);
    QCOMPARE(OpenDescriptorCount(), descriptorsBefore);
    QCOMPARE(held.code, code);
    QCOMPARE(QString::fromStdString(held.message), message);
    QCOMPARE(ToQt(held.calls), ExpectedCalls(code == 0 ? '1' : '-'));
    QCOMPARE(QString::fromStdString(held.state), ExpectedState(code == 0 ? '1' : '-', "on,on"));

    // Once the other process has let go, the next tick reads the file again.
    holder->Release();
    QVERIFY(WriteFlagFile("0"));
    const TickOutcome released = RunTick(pair);
    QCOMPARE(released.code, 0);
    QCOMPARE(QString::fromStdString(released.state), "off,on");
}

void FlagFileTest::otherProcessWhileReaderHoldsFile_data()
{
    QTest::addColumn<LockKind>("kind");
    QTest::addColumn<QByteArray>("whileOpen");

    QTest::newRow("writer asks for an exclusive flock") << LockKind::FlockExclusive << QByteArray("refused");
    QTest::newRow("reader asks for a shared flock") << LockKind::FlockShared << QByteArray("locked");
}

void FlagFileTest::otherProcessWhileReaderHoldsFile()
{
    QFETCH(LockKind, kind);
    QFETCH(QByteArray, whileOpen);
    QVERIFY(WriteFlagFile("1"));

    TFlagReader reader;
    reader.AssignName("Name.dat");
    reader.OpenForInput();
    IOCheck();
    QVERIFY(reader.IsOpen());
    {
        auto other = LockInAnotherProcess(kind);
        QVERIFY(other->Started());
        QCOMPARE(other->ReadLine(), whileOpen);
    }
    reader.Close();
    IOCheck();

    // With the reader closed nobody is kept out: the refusal was the reader's.
    auto other = LockInAnotherProcess(kind);
    QVERIFY(other->Started());
    QCOMPARE(other->ReadLine(), "locked");
}

void FlagFileTest::noDescriptorOutlivesTicks_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("code");

    QTest::newRow("missing file") << "missing" << 2;
    QTest::newRow("directory") << "directory" << 5;
    QTest::newRow("exclusive flock in another process") << "flock" << 32;
    QTest::newRow("write lock on byte 0 in another process") << "range" << 33;
    QTest::newRow("flag 1") << "1" << 0;
    QTest::newRow("empty file") << "" << 0;
}

void FlagFileTest::noDescriptorOutlivesTicks()
{
    QFETCH(QString, setup);
    QFETCH(int, code);

    std::unique_ptr<ChildProcess> holder;
    if (setup == "directory") {
        QVERIFY(QDir().mkdir("Name.dat"));
    } else if (setup == "flock" || setup == "range") {
        QVERIFY(WriteFlagFile("1"));
        holder = setup == "flock" ? LockInAnotherProcess(LockKind::FlockExclusive)
                                  : LockInAnotherProcess(LockKind::WriteRange, 0, 1);
        QVERIFY(holder->Started());
        QCOMPARE(holder->ReadLine(), "locked");
    } else if (setup != "missing") {
        QVERIFY(WriteFlagFile(setup.toLatin1()));
    }

    const int before = OpenDescriptorCount();
    int otherOutcomes = 0;
    for (int i = 0; i < ManyTicks; ++i) {
        IndicatorPair pair("on,on");
        if (RunTick(pair).code != code)
            ++otherOutcomes;
    }
    QCOMPARE(otherOutcomes, 0);
    QCOMPARE(OpenDescriptorCount(), before);
}

void FlagFileTest::namedPipeNeverBlocks_data()
{
    QTest::addColumn<bool>("writerOpen");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<char>("outcome");

    QTest::newRow("no writer") << false << QByteArray() << '-';
    QTest::newRow("writer that sends nothing") << true << QByteArray() << '-';
    QTest::newRow("writer that sent 1") << true << QByteArray("1") << '1';
}

void FlagFileTest::namedPipeNeverBlocks()
{
    QFETCH(bool, writerOpen);
    QFETCH(QByteArray, sent);
    QFETCH(char, outcome);
    QCOMPARE(::mkfifo("Name.dat", 0600), 0);

    // Opening read-write does not wait for a reader, so the test itself can be
    // the writer that keeps the pipe alive.
    ScopedFd writer;
    if (writerOpen) {
        writer.fd = ::open("Name.dat", O_RDWR | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(writer.fd >= 0);
        QCOMPARE(::write(writer.fd, sent.constData(), sent.size()), ssize_t(sent.size()));
    }

    TickOutcome o;
    RunTickInChild("off,on", std::nullopt, o);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(o.code, 0);
    QCOMPARE(ToQt(o.calls), ExpectedCalls(outcome));
    QCOMPARE(QString::fromStdString(o.state), ExpectedState(outcome, "off,on"));
}

QTEST_GUILESS_MAIN(FlagFileTest)
#include "tst_flag_file.moc"

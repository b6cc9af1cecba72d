// The flag reader and the poll tick over a scripted file seam: what a tick asks
// of the operating system, and how failures of the read and the close that the
// real file system hardly ever produces come out of the tick.

#include "FlagTestSupport.h"

#include <QtTest>

#include <algorithm>
#include <cstring>

namespace {

// A file seam that plays back one file and writes down every call it gets.
// A failing read still fills the buffer with '1' and claims every byte, so a
// reader that used what a failed read left behind would show it.
class ScriptedFiles final : public FlagFiles {
public:
    // The log prints this value, so the expected "Read 4242" and "Close 4242" hold only if the
    // reader passes on the very handle that Open gave it.
    static constexpr Handle TheHandle = 4242;

    explicit ScriptedFiles(QByteArray content = {}) : content(std::move(content)) { }

    // The call is logged before the result is chosen, so a refused open shows up in the log too.
    // On failure the handle is left as the caller had it.
    std::int32_t Open(const std::string& name, Handle& handle) override
    {
        calls << "Open " + QString::fromStdString(name);
        if (openCode != 0)
            return openCode;
        handle = TheHandle;
        return 0;
    }

    // There is no file position: a second read would get the same bytes from the start again, not
    // the end of the file. A reader that loops until end of file would therefore not finish on
    // content that isn't empty.
    std::int32_t Read(Handle handle, std::span<std::byte> into, std::size_t& count) override
    {
        calls << QString("Read %1").arg(handle);
        readSizes << qsizetype(into.size());
        if (readCode != 0) {
            std::fill(into.begin(), into.end(), std::byte { '1' });
            count = into.size();
            return readCode;
        }
        // For 300 bytes of content and a 128-byte buffer, count becomes 128. Empty content gives a
        // count of 0 with a result of 0, which is how a successful read reports end of file.
        count = std::min<std::size_t>(into.size(), std::size_t(content.size()));
        std::memcpy(into.data(), content.constData(), count);
        return 0;
    }

    std::int32_t Close(Handle handle) override
    {
        calls << QString("Close %1").arg(handle);
        return closeCode;
    }

    QByteArray content;
    std::int32_t openCode = 0;
    std::int32_t readCode = 0;
    std::int32_t closeCode = 0;
    QStringList calls;
    QList<qsizetype> readSizes;
};

// The close belongs here even when the read fails: an opened handle has to be given back whatever
// happened in between.
const QStringList OpenReadClose = { "Open Name.dat", "Read 4242", "Close 4242" };

// Nothing of a failure carries over: the check stays quiet, and the next tick,
// on a sound file holding "0", applies it.
void VerifyNothingCarriesOver(IndicatorPair& pair)
{
    // This looks at the pending result without taking it, so it has to come before IOCheck, which
    // would clear it.
    QCOMPARE(PendingIOResult(), 0);
    QVERIFY_THROWS_NO_EXCEPTION(IOCheck());
    // Callers pass a pair at "on,off" or "on,on", so reaching "off,on" proves that this tick
    // really applied the "0".
    ScriptedFiles healthy("0");
    const TickOutcome next = RunTick(pair, healthy);
    QCOMPARE(next.code, 0);
    QCOMPARE(QString::fromStdString(next.state), "off,on");
}

}

class FlagSeamTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before every data row, not just once per test function. It matters because
    // the pending result lives outside the reader and the pair.
    void init();

    void oneTickTouchesTheFileOnce_data();
    void oneTickTouchesTheFileOnce();
    void failingReadReportsTheRead_data();
    void failingReadReportsTheRead();
    void failingCloseAfterTheFlag_data();
    void failingCloseAfterTheFlag();
    void brokenPipeIsEndOfFile_data();
    void brokenPipeIsEndOfFile();
    void ioCheckTakesThePendingResult_data();
    void ioCheckTakesThePendingResult();
    void errorCodeAndMessage_data();
    void errorCodeAndMessage();
};

void FlagSeamTest::init()
{
    // Each test starts from a clean slate, whatever an earlier one left behind.
    ClearPendingIOResult();
}

void FlagSeamTest::oneTickTouchesTheFileOnce_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("openCode");
    QTest::addColumn<int>("readCode");
    QTest::addColumn<int>("closeCode");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("flag 1") << QByteArray("1") << 0 << 0 << 0 << OpenReadClose;
    QTest::newRow("empty file") << QByteArray() << 0 << 0 << 0 << OpenReadClose;
    // The literal is split because a hex escape takes in every hex digit that follows: "\x1A0"
    // would be read as one oversized character, not as 0x1A and then '0'.
    QTest::newRow("end-of-file mark first") << QByteArray("\x1A" "0") << 0 << 0 << 0 << OpenReadClose;
    // The file is longer than the 128 bytes a read may ask for, yet one read must still do: the
    // rest of the file is not fetched.
    QTest::newRow("300 bytes") << "0" + QByteArray(299, '1') << 0 << 0 << 0 << OpenReadClose;
    // With no handle obtained, there is nothing to read or close, so the open is the whole log.
    QTest::newRow("open fails") << QByteArray("1") << 2 << 0 << 0 << QStringList { "Open Name.dat" };
    QTest::newRow("read fails") << QByteArray("1") << 0 << 33 << 0 << OpenReadClose;
    QTest::newRow("close fails") << QByteArray("1") << 0 << 0 << 6 << OpenReadClose;
}

void FlagSeamTest::oneTickTouchesTheFileOnce()
{
    QFETCH(QByteArray, content);
    QFETCH(int, openCode);
    QFETCH(int, readCode);
    QFETCH(int, closeCode);
    QFETCH(QStringList, calls);

    ScriptedFiles files(content);
    files.openCode = openCode;
    files.readCode = readCode;
    files.closeCode = closeCode;
    IndicatorPair pair("on,on");
    RunTick(pair, files);

    QCOMPARE(files.calls, calls);
    // When the open fails, no sizes were recorded and this loop checks nothing; the comparison of
    // calls covers that row.
    for (qsizetype size : files.readSizes)
        QVERIFY2(size >= 1 && size <= 128, qPrintable(QString("a read asked for %1 bytes").arg(size)));
}

void FlagSeamTest::failingReadReportsTheRead_data()
{
    QTest::addColumn<int>("readCode");
    QTest::addColumn<int>("closeCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("lock violation, close fine") << 33 << 0 << "I/O error 33";
    // Both steps fail with different codes, and the earlier one wins: 33 from the read is
    // reported, and 31 from the close is dropped.
    QTest::newRow("lock violation, close fails") << 33 << 31 << "I/O error 33";
    QTest::newRow("access denied, close fails") << 5 << 6 << "File access denied";
    QTest::newRow("network error, close denied") << 59 << 5 << "I/O error 59";
}

void FlagSeamTest::failingReadReportsTheRead()
{
    QFETCH(int, readCode);
    QFETCH(int, closeCode);
    QFETCH(QString, message);

    // The file holds "0", but the failed read leaves '1' in the buffer, so acting on either is a
    // mistake this test can see.
    ScriptedFiles files("0");
    files.readCode = readCode;
    files.closeCode = closeCode;
    IndicatorPair pair("on,off");
    const TickOutcome o = RunTick(pair, files);

    QCOMPARE(o.code, readCode);
    QCOMPARE(QString::fromStdString(o.message), message);
    QCOMPARE(files.calls, OpenReadClose);
    // The state alone would not be enough: applying the leftover '1' would also end at "on,off".
    // The empty call list shows that neither indicator was touched.
    QVERIFY(o.calls.empty());
    QCOMPARE(QString::fromStdString(o.state), "on,off");

    // A close failure dropped behind the read's own is gone for good.
    VerifyNothingCarriesOver(pair);
}

void FlagSeamTest::failingCloseAfterTheFlag_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("prior");
    QTest::addColumn<int>("closeCode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<char>("outcome");

    QTest::newRow("1 from both enabled") << QByteArray("1") << "on,on" << 6 << "I/O error 6" << '1';
    QTest::newRow("1 from 0") << QByteArray("1") << "off,on" << 31 << "I/O error 31" << '1';
    QTest::newRow("0 from both enabled") << QByteArray("0") << "on,on" << 5 << "File access denied" << '0';
    QTest::newRow("0 from 1") << QByteArray("0") << "on,off" << 59 << "I/O error 59" << '0';
    // The outcome '-' marks content that is neither flag, or no content at all: no indicator
    // changes, but the close failure is still reported.
    QTest::newRow("other byte") << QByteArray("x") << "off,on" << 6 << "I/O error 6" << '-';
    QTest::newRow("empty file") << QByteArray() << "on,on" << 6 << "I/O error 6" << '-';
}

void FlagSeamTest::failingCloseAfterTheFlag()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, prior);
    QFETCH(int, closeCode);
    QFETCH(QString, message);
    QFETCH(char, outcome);

    ScriptedFiles files(content);
    files.closeCode = closeCode;
    IndicatorPair pair(prior.toStdString());
    const TickOutcome o = RunTick(pair, files);

    QCOMPARE(o.code, closeCode);
    QCOMPARE(QString::fromStdString(o.message), message);
    // The flag is applied even though the tick ends in an error: with "1", prior "off,on" and
    // close code 31, the pair switches over and 31 is still reported.
    QCOMPARE(ToQt(o.calls), ExpectedCalls(outcome));
    QCOMPARE(QString::fromStdString(o.state), ExpectedState(outcome, prior));
    QCOMPARE(files.calls, OpenReadClose);
    // The tick has already raised the close failure, so nothing may be left pending for a later
    // check to raise again.
    QVERIFY_THROWS_NO_EXCEPTION(IOCheck());
}

void FlagSeamTest::brokenPipeIsEndOfFile_data()
{
    QTest::addColumn<QString>("prior");

    QTest::newRow("both enabled") << "on,on";
    QTest::newRow("after 1") << "on,off";
    QTest::newRow("after 0") << "off,on";
}

void FlagSeamTest::brokenPipeIsEndOfFile()
{
    QFETCH(QString, prior);

    ScriptedFiles files;
    // Code 109 from a read counts as end of file, not as an error, so the tick ends with 0. The
    // seam still claims a buffer full of '1', which must be ignored.
    files.readCode = 109;
    IndicatorPair pair(prior.toStdString());
    const TickOutcome o = RunTick(pair, files);

    QCOMPARE(o.code, 0);
    QVERIFY(o.calls.empty());
    QCOMPARE(QString::fromStdString(o.state), prior);
    QCOMPARE(files.calls, OpenReadClose);
    QCOMPARE(PendingIOResult(), 0);
}

void FlagSeamTest::ioCheckTakesThePendingResult_data()
{
    QTest::addColumn<int>("openCode");
    QTest::addColumn<int>("readCode");
    QTest::addColumn<int>("closeCode");
    QTest::addColumn<int>("pending");

    QTest::newRow("open fails") << 2 << 0 << 0 << 2;
    QTest::newRow("read fails, close succeeds") << 0 << 33 << 0 << 33;
    QTest::newRow("close fails") << 0 << 0 << 6 << 6;
}

void FlagSeamTest::ioCheckTakesThePendingResult()
{
    QFETCH(int, openCode);
    QFETCH(int, readCode);
    QFETCH(int, closeCode);
    QFETCH(int, pending);

    ScriptedFiles files("1");
    files.openCode = openCode;
    files.readCode = readCode;
    files.closeCode = closeCode;
    {
        // All the steps the reader can take, with no check in between: a step
        // that succeeds after a failure does not wipe the failure out.
        TFlagReader reader(files);
        reader.AssignName("Name.dat");
        reader.OpenForInput();
        // After a failed open the read and the close are skipped, leaving the open's code as the
        // pending one. The reader is gone by the time the result is checked, so the code must
        // outlive it.
        if (reader.IsOpen()) {
            reader.ReadChar();
            reader.Close();
        }
    }
    QCOMPARE(PendingIOResult(), pending);

    // No row expects 0, so an IOCheck that raises nothing fails the comparison below.
    int raised = 0;
    try {
        IOCheck();
    } catch (const EInOutError& error) {
        raised = error.ErrorCode();
    }
    QCOMPARE(raised, pending);
    IndicatorPair pair("on,on");
    VerifyNothingCarriesOver(pair);
}

void FlagSeamTest::errorCodeAndMessage_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("2") << 2 << "File not found";
    QTest::newRow("3") << 3 << "Invalid filename";
    QTest::newRow("4") << 4 << "Too many open files";
    QTest::newRow("5") << 5 << "File access denied";
    QTest::newRow("32") << 32 << "I/O error 32";
    QTest::newRow("33") << 33 << "I/O error 33";
    QTest::newRow("100") << 100 << "Read beyond end of file";
    QTest::newRow("101") << 101 << "Disk full";
    QTest::newRow("106") << 106 << "Invalid numeric input";
    // The end-of-file treatment of 109 applies to reads; from the open it is an ordinary error.
    QTest::newRow("109 from the open") << 109 << "I/O error 109";
    QTest::newRow("1921") << 1921 << "I/O error 1921";
    QTest::newRow("-1") << -1 << "I/O error -1";
}

void FlagSeamTest::errorCodeAndMessage()
{
    QFETCH(int, code);
    QFETCH(QString, message);

    ScriptedFiles files("1");
    files.openCode = code;
    IndicatorPair pair("on,on");
    bool raised = false;
    try {
        // PollTick is called directly, not through RunTick, so that the exception itself can be
        // examined.
        PollTick("Name.dat", pair.one, pair.zero, files);
    } catch (const Exception& error) {
        // Raised as an I/O error, caught where the base class is all that is known.
        raised = true;
        QCOMPARE(error.ClassName(), "EInOutError");
        // The pointer form of the cast gives null on a wrong type, which QVERIFY can report; the
        // reference form would throw out of the handler.
        const auto* ioError = dynamic_cast<const EInOutError*>(&error);
        QVERIFY(ioError);
        QCOMPARE(ioError->ErrorCode(), code);
        QCOMPARE(QString::fromStdString(error.Message()), message);
    }
    QVERIFY(raised);
    // The file holds "1", but a failed open must stop the tick before it reaches either indicator.
    QVERIFY(pair.journal.empty());
}

QTEST_GUILESS_MAIN(FlagSeamTest)
#include "tst_flag_seam.moc"

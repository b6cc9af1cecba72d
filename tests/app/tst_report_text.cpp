/*
 * Compares the wording of failure reports, the title made from a program's path and the place
 * found for a code address with literal expected values. The table-driven tests come in pairs: Qt
 * Test runs the slot ending in _data first, then its partner once for each row, which fetches its
 * columns by name. The main is the one without a GUI, so no display is needed.
 */
#include "app/ApplicationTitle.h"
#include "app/CodeLocation.h"
#include "app/ReportText.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTest>

class TestReportText : public QObject {
    Q_OBJECT

private slots:
    void fullStops_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("failureReport");
        QTest::addColumn<QString>("lastChanceMessage");
        // The failure report adds a stop only after a character that sorts
        // after "."; the last-chance report after anything but ".".
        QTest::newRow("letter") << "File not found" << "File not found." << "File not found.";
        QTest::newRow("digit") << "I/O error 32" << "I/O error 32." << "I/O error 32.";
        QTest::newRow("full stop") << "Done." << "Done." << "Done.";
        QTest::newRow("exclamation") << "Oops!" << "Oops!" << "Oops!.";
        QTest::newRow("parenthesis") << "Failed (twice)" << "Failed (twice)" << "Failed (twice).";
        QTest::newRow("comma") << "one," << "one," << "one,.";
        QTest::newRow("blank") << "trailing " << "trailing " << "trailing .";
        QTest::newRow("quotation mark") << "name \"x\"" << "name \"x\"" << "name \"x\".";
        // The slash is 0x2F, the very next character after "." at 0x2E, so it marks the lower edge
        // of what gets a stop in the failure report. The comma at 0x2C lies below it and gets
        // none.
        QTest::newRow("slash") << "a/" << "a/." << "a/.";
        // In UTF-8 "ä" ends in the byte 0xA4. A comparison of signed chars would see it as
        // negative, and the stop would be missing.
        QTest::newRow("non-ASCII") << "Fehler ä" << "Fehler ä." << "Fehler ä.";
        QTest::newRow("empty") << "" << "" << "";
    }
    void fullStops()
    {
        QFETCH(QString, message);
        QFETCH(QString, failureReport);
        QFETCH(QString, lastChanceMessage);
        QCOMPARE(QString::fromStdString(FailureReportText(message.toStdString())), failureReport);
        QCOMPARE(QString::fromStdString(LastChanceReportText("EReadError", "flagwatch", 0x1A2B, message.toStdString())),
                 "Exception EReadError in module flagwatch at 00001A2B.\r\n" + lastChanceMessage + "\r\n");
    }

    void lastChanceReportIsCutAt1023Characters()
    {
        // The first line takes 55 characters with its line break, so 968 of the 2000 letters fit
        // and the closing line break is cut off too.
        const std::string text = LastChanceReportText("EReadError", "flagwatch", 0, std::string(2000, 'x'));
        QCOMPARE(text.size(), 1023u);
        QVERIFY(text.starts_with("Exception EReadError in module flagwatch at 00000000.\r\nxxx"));
    }

    void titleFromProgramFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << "/usr/bin/flagwatch" << "flagwatch";
        QTest::newRow("capitals and extension") << "/opt/FLAGWATCH.EXE" << "Flagwatch";
        // The name ends at its first dot, not its last.
        QTest::newRow("two dots") << "/tmp/Flag.Watch.bin" << "Flag";
        QTest::newRow("dot in a directory") << "/home/a.b/Watcher" << "Watcher";
        QTest::newRow("no directory") << "MyTool" << "Mytool";
        QTest::newRow("non-ASCII") << "/x/ÄRGER.bin" << "Ärger";
        QTest::newRow("leading dot") << "/x/.hidden" << "";
        // The 300 letters are cut to 255: one capital and 254 small ones.
        QTest::newRow("long") << "/x/" + QString(300, 'A') << "A" + QString(254, 'a');
    }
    void titleFromProgramFile()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(QString::fromStdString(ApplicationTitle(path.toStdString())), title);
    }

    void codeIsLocatedInTheProgramFile()
    {
        const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        const CodeLocation here = LocateCode(reinterpret_cast<const void*>(&LocateCode));
        QCOMPARE(QString::fromStdString(here.moduleFileName), program);
        QVERIFY(here.offset > 0);
        // A null address still yields the program's name, with offset 0 as the sign that no place
        // was found.
        const CodeLocation unknown = LocateCode(nullptr);
        QCOMPARE(QString::fromStdString(unknown.moduleFileName), program);
        QCOMPARE(unknown.offset, 0u);
    }
};

QTEST_GUILESS_MAIN(TestReportText)
#include "tst_report_text.moc"

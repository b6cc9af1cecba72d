// Start-up when the window system refuses the indicator's timer. This test is
// linked with a platform timer that refuses every request.
#include "Unit1.h"
#include "app/Application.h"
#include "app/CodeLocation.h"
#include "app/ReportText.h"
#include "components/Exception.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

// Asks the application for its main form, checks the exception that comes out and the report built
// from it, then checks that the failed attempt left no trace.
class TestRefusedTimer : public QObject {
    Q_OBJECT

private slots:
    void mainFormIsNotBuilt()
    {
        // A baseline rather than zero, because widgets may exist before the form is begun. The
        // same count at the end shows that whatever the half-built form had made is gone.
        const int widgetsBefore = QApplication::allWidgets().size();
        try {
            Application->CreateForm(Form1);
            QFAIL("the main form was built without a timer");
        } catch (const Exception& e) {
            QCOMPARE(QString(e.ClassName()), QString("EReadError"));
            QCOMPARE(QString::fromStdString(e.Message()),
                     QString("Error reading Timer1.OnTimer: Not enough timers available"));

            // The last-chance report names the program file as the module that raised it.
            const CodeLocation where = LocateCode(e.RaisedAt());
            QCOMPARE(QString::fromStdString(where.moduleFileName),
                     QFileInfo(QCoreApplication::applicationFilePath()).fileName());
            QVERIFY(where.offset > 0);
            // An offset into the module has to be smaller than the program file. An absolute
            // address in memory, passed on by mistake, would normally be far larger.
            QVERIFY(where.offset < std::uintptr_t(QFileInfo(QCoreApplication::applicationFilePath()).size()));
            const QString text = QString::fromStdString(
                LastChanceReportText(e.ClassName(), where.moduleFileName, where.offset, e.Message()));
            // The offset is exactly eight upper-case hexadecimal digits, each line ends in CR LF,
            // and the report adds the full stop that the exception's message lacks.
            QVERIFY2(QRegularExpression("^Exception EReadError in module tst_refused_timer at [0-9A-F]{8}\\.\r\n"
                                        "Error reading Timer1\\.OnTimer: Not enough timers available\\.\r\n$")
                         .match(text)
                         .hasMatch(),
                     qPrintable(text));
        }
        // The global stays null after the failure, so no later code can reach a destroyed form
        // through it.
        QCOMPARE(Form1, nullptr);
        QCOMPARE(Application->MainForm(), nullptr);
        QCOMPARE(Application->ComponentCount(), 0u);
        QCOMPARE(QApplication::allWidgets().size(), widgetsBefore);
    }
};

int main(int argc, char** argv)
{
    // Constructed before the tests run and destroyed after them, since they work through the
    // global Application.
    TApplication application;
    TestRefusedTimer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_refused_timer.moc"

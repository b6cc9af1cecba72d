// The indicator window as built from its description, against a real X server
// and window manager at 96 pixels per inch.
#include "FailureRecorder.h"
#include "Unit1.h"
#include "components/Button.h"
#include "components/ComponentRegistry.h"
#include "components/Peers.h"
#include "components/Timer.h"
#include "Widgets.h"
#include "flag/InOutError.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

QRect RectOf(const Bounds& b)
{
    return { b.left, b.top, b.width, b.height };
}

// The relative name lands in the temporary directory that initTestCase() made current. A failed
// QVERIFY here leaves just this helper, so the calling test runs on, already marked as failed. The
// file is closed, and so flushed, on return, before the caller waits for a timer to read it.
void WriteFlag(const QByteArray& content)
{
    QFile file("Name.dat");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

}

// init() builds a fresh form for each test and cleanup() destroys it, while the failure handler
// and the temporary directory last for the whole run. Tests change the form or the flag file, then
// poll with QTRY_ macros where the window manager or the timer answers through the event loop.
class TestQtForm1 : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TComponent> m_owner;
    TForm1* m_form = nullptr;
    QTemporaryDir m_dir;
    QString m_previousDir;
    std::vector<int> m_failureCodes;

    QScrollArea& ScrollArea() { return *WindowOf(*m_form).findChild<QScrollArea*>(); }
    static QPushButton& Button(TButton* button) { return static_cast<QPushButton&>(WidgetOf(*button)); }

    // Which of the two buttons' widgets are enabled, "on,off" for Button1
    // alone: what the screen shows of the flag.
    QString Shown() const
    {
        return QString(WidgetOf(*m_form->Button1).isEnabled() ? "on" : "off") + ","
               + (WidgetOf(*m_form->Button2).isEnabled() ? "on" : "off");
    }

private slots:
    void initTestCase()
    {
        RegisterComponents(ComponentClasses());
        // Failures of another type are rethrown out of the handler, since the recorder catches
        // EInOutError alone.
        RecordFailures<EInOutError>([this](const EInOutError& e) { m_failureCodes.push_back(e.ErrorCode()); });
        m_previousDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }
    // Leaves the temporary directory before m_dir, destroyed with the test object, removes it.
    void cleanupTestCase() { QDir::setCurrent(m_previousDir); }

    void init()
    {
        // A test may end with a flag file in place; without this the next one would start from
        // that flag.
        QFile::remove("Name.dat");
        m_failureCodes.clear();
        m_owner = std::make_unique<TComponent>(nullptr);
        m_form = &m_owner->CreateComponent<TForm1>();
    }
    void cleanup()
    {
        m_owner.reset();
        m_form = nullptr;
    }

    void builtAsDescribed()
    {
        // What the description sets, as the widgets show it; the fields of
        // the core are component_test's.
        QCOMPARE(WindowOf(*m_form).windowTitle(), QString("Form1"));
        QVERIFY(!WindowOf(*m_form).isVisible());
        QCOMPARE(Button(m_form->Button1).text(), QString("1"));
        QCOMPARE(Button(m_form->Button2).text(), QString("0"));
        QCOMPARE(Shown(), QString("on,on"));
    }

    void placedAsDesignedAt96Dpi()
    {
        // The pixel values below are those of a text height of 13, so they hold with a font that
        // measures the same.
        QCOMPARE(m_form->Peer().TextHeight(), 13);
        m_form->Show();
        QVERIFY(QTest::qWaitForWindowExposed(&WindowOf(*m_form)));
        QTRY_COMPARE(WindowOf(*m_form).frameGeometry(), QRect(86, 201, 696, 480));
        QCOMPARE(WidgetOf(*m_form->Button1).geometry(), QRect(312, 80, 75, 25));
        QCOMPARE(WidgetOf(*m_form->Button2).geometry(), QRect(312, 128, 75, 25));
        QVERIFY(!ScrollArea().horizontalScrollBar()->isVisible());
        QVERIFY(!ScrollArea().verticalScrollBar()->isVisible());
    }

    void scaledByTextHeight_data()
    {
        QTest::addColumn<int>("textHeight");
        QTest::addColumn<QRect>("button1");
        QTest::addColumn<QRect>("button2");
        QTest::addColumn<bool>("horizontalBar");
        QTest::newRow("13") << 13 << QRect(312, 80, 75, 25) << QRect(312, 128, 75, 25) << false;
        // Edges are scaled and rounded, and sizes are their differences. At 16, Button2's top is
        // 128*16/13 = 157.5, so 158, and its bottom 153*16/13 = 188.3, so 188, which leaves a
        // height of 30. Button1 runs from 98 to 129 and gets 31, though both are 25 high at 13.
        QTest::newRow("16") << 16 << QRect(384, 98, 92, 31) << QRect(384, 158, 92, 30) << false;
        // Twice the size at 13: Button1's right edge is at 624 + 150 = 774, beyond the 696 wide
        // window, so the horizontal bar appears. The lowest edge, 306, still fits.
        QTest::newRow("26") << 26 << QRect(624, 160, 150, 50) << QRect(624, 256, 150, 50) << true;
    }
    void scaledByTextHeight()
    {
        QFETCH(int, textHeight);
        QFETCH(QRect, button1);
        QFETCH(QRect, button2);
        QFETCH(bool, horizontalBar);
        m_form->ScaleControls(textHeight);
        m_form->Show();
        QVERIFY(QTest::qWaitForWindowExposed(&WindowOf(*m_form)));
        QTRY_COMPARE(WindowOf(*m_form).frameGeometry(), QRect(86, 201, 696, 480));
        QCOMPARE(RectOf(m_form->Button1->BoundsRect()), button1);
        QCOMPARE(RectOf(m_form->Button2->BoundsRect()), button2);
        QCOMPARE(WidgetOf(*m_form->Button1).geometry(), button1);
        QTRY_COMPARE(ScrollArea().horizontalScrollBar()->isVisible(), horizontalBar);
        QVERIFY(!ScrollArea().verticalScrollBar()->isVisible());
    }

    void scrollBarsFollowTheClientSize_data()
    {
        QTest::addColumn<QSize>("clientSize");
        QTest::addColumn<bool>("horizontalBar");
        QTest::addColumn<bool>("verticalBar");
        QTest::newRow("large") << QSize(600, 400) << false << false;
        QTest::newRow("narrow") << QSize(380, 400) << true << false;
        QTest::newRow("low") << QSize(600, 140) << false << true;
        QTest::newRow("small") << QSize(300, 100) << true << true;
        // The buttons end at 312 + 75 = 387 and 128 + 25 = 153, so this size needs no bar, while
        // 380 in width or 140 in height falls short.
        QTest::newRow("just fits") << QSize(387, 153) << false << false;
        // No size limit of the window's own: only the window manager's.
        QTest::newRow("tiny") << QSize(40, 30) << true << true;
    }
    void scrollBarsFollowTheClientSize()
    {
        QFETCH(QSize, clientSize);
        QFETCH(bool, horizontalBar);
        QFETCH(bool, verticalBar);
        m_form->Show();
        QVERIFY(QTest::qWaitForWindowExposed(&WindowOf(*m_form)));
        // The first size must have settled, or a late answer of the window manager to Show() could
        // undo the resize below.
        QTRY_COMPARE(WindowOf(*m_form).frameGeometry().size(), QSize(696, 480));
        WindowOf(*m_form).resize(clientSize);
        QTRY_COMPARE(WindowOf(*m_form).size(), clientSize);
        QTRY_COMPARE(ScrollArea().horizontalScrollBar()->isVisible(), horizontalBar);
        QTRY_COMPARE(ScrollArea().verticalScrollBar()->isVisible(), verticalBar);
        // And they go again once the window is large enough.
        WindowOf(*m_form).resize(600, 400);
        QTRY_VERIFY(!ScrollArea().horizontalScrollBar()->isVisible());
        QTRY_VERIFY(!ScrollArea().verticalScrollBar()->isVisible());
    }

    void firstActivationFocusesButton1()
    {
        m_form->Show();
        QVERIFY(QTest::qWaitForWindowActive(&WindowOf(*m_form)));
        QTRY_COMPARE(m_form->ActiveControl(), static_cast<TWinControl*>(m_form->Button1));
        QVERIFY(static_cast<QPushButton&>(WidgetOf(*m_form->Button1)).isDefault());
        QVERIFY(!static_cast<QPushButton&>(WidgetOf(*m_form->Button2)).isDefault());
    }

    void indicatorsFollowTheFileLive()
    {
        m_form->Timer1->SetInterval(20ms);
        m_form->Show();
        QVERIFY(QTest::qWaitForWindowActive(&WindowOf(*m_form)));

        WriteFlag("0");
        QTRY_COMPARE(Shown(), QString("off,on"));
        // The focused button was disabled: the focus is on the window itself.
        QCOMPARE(QApplication::focusWidget(), &WindowOf(*m_form));
        // With no button focused, neither is drawn as the default one.
        QVERIFY(!Button(m_form->Button1).isDefault());
        QVERIFY(!Button(m_form->Button2).isDefault());

        WriteFlag("1\r\n");
        QTRY_COMPARE(Shown(), QString("on,off"));

        WriteFlag("x");
        // Polling would pass at once here, as the state is already the expected one. The wait
        // gives about five timer intervals in which an unknown flag could wrongly change it.
        QTest::qWait(100);
        QCOMPARE(Shown(), QString("on,off"));

        QFile::remove("Name.dat");
        QTRY_VERIFY(m_failureCodes.size() >= 2);
        // 2 is the code of a file that is not found.
        QCOMPARE(m_failureCodes.front(), 2);
        QCOMPARE(Shown(), QString("on,off"));

        // Reading goes on after the failures: the timer was not stopped by them.
        WriteFlag("0");
        QTRY_COMPARE(Shown(), QString("off,on"));
    }
};

QTEST_MAIN(TestQtForm1)
#include "tst_qt_form1.moc"

// The Qt peers with real widgets on a real X server: what every kind of
// control shares, the timer on Qt's event loop, the Enabled rule as the
// screen shows it, and Qt's own focus habits kept out of the form's decisions.
#include "FailureRecorder.h"
#include "RecordedEvents.h"
#include "TestForms.h"
#include "components/ComponentRegistry.h"
#include "components/ControlKinds.h"
#include "components/Exception.h"
#include "components/Timer.h"
#include "Widgets.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Counts the paint events of a widget.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

}

class TestQtComponents : public QObject {
    Q_OBJECT

private:
    std::vector<std::string> m_failures;

    void ShowActive(TPairForm& form)
    {
        form.Show();
        QVERIFY(QTest::qWaitForWindowActive(&WindowOf(form)));
        QTRY_COMPARE(form.ActiveControl(), &form.one);
    }

private slots:
    void initTestCase()
    {
        RegisterComponents(ComponentClasses());
        RecordFailures<Exception>([this](const Exception& e) { m_failures.push_back(e.Message()); });
    }
    void init() { m_failures.clear(); }

    void timerCallsItsHandlerAndRunsOnAfterAFailure()
    {
        TComponent owner(nullptr);
        auto& timer = owner.CreateComponent<TTimer>();
        timer.SetInterval(10ms);
        int calls = 0;
        timer.SetOnTimer([&](TComponent* sender) {
            QCOMPARE(sender, &timer);
            if (++calls % 2 == 0)
                throw Exception("tick failed");
        });
        QTRY_VERIFY(calls >= 6);
        QVERIFY(m_failures.size() >= 3);
        QCOMPARE(m_failures.front(), std::string("tick failed"));
    }

    void timerStopsWhenDisabledOrFreed()
    {
        int calls = 0;
        {
            TComponent owner(nullptr);
            auto& timer = owner.CreateComponent<TTimer>();
            timer.SetInterval(10ms);
            timer.SetOnTimer([&](TComponent*) { ++calls; });
            QTRY_VERIFY(calls >= 2);
            timer.SetEnabled(false);
            const int whenDisabled = calls;
            QTest::qWait(60);
            QCOMPARE(calls, whenDisabled);
            timer.SetEnabled(true);
            QTRY_VERIFY(calls > whenDisabled);
        }
        const int whenFreed = calls;
        QTest::qWait(60);
        QCOMPARE(calls, whenFreed);
    }

    void lateExpiriesMergeIntoOneCall()
    {
        // One call ten intervals long: the expiries that fell due while it
        // ran must come as one call afterwards, not as a burst of them.
        TComponent owner(nullptr);
        auto& timer = owner.CreateComponent<TTimer>();
        timer.SetInterval(10ms);
        QElapsedTimer clock;
        clock.start();
        int calls = 0;
        std::vector<qint64> startedAfterTheSlowOne;
        timer.SetOnTimer([&](TComponent*) {
            if (++calls == 1)
                QThread::msleep(100);
            else
                startedAfterTheSlowOne.push_back(clock.elapsed());
        });
        QTRY_VERIFY(startedAfterTheSlowOne.size() >= 3);
        timer.SetEnabled(false);
        // Merged, the next call comes a whole interval after the first one.
        const qint64 first = startedAfterTheSlowOne.front();
        const auto soon = std::count_if(startedAfterTheSlowOne.begin(), startedAfterTheSlowOne.end(),
                                        [&](qint64 at) { return at - first < 5; });
        QVERIFY2(soon <= 2, qPrintable(QString("%1 calls within 5 ms after the slow one").arg(soon)));
    }

    // What every kind of control shares, checked on each kind that the
    // backend has: a new kind is checked here from the start.
    void everyKindReportsTheFocusAndCarriesOutTheSharedState()
    {
        TComponent owner(nullptr);
        auto& form = owner.CreateComponent<TPairForm>();
        ShowActive(form);
        const std::vector<std::string> kinds = ControlKinds<QtFormPeer>::Names();
        QVERIFY(std::ranges::find(kinds, "TButton") != kinds.end());
        for (const std::string& kind : kinds) {
            const QByteArray what = QByteArray::fromStdString(kind);
            RecordedEvents events;
            std::unique_ptr<ControlPeer> peer = CreateControlPeer(kind, events, form.Peer());
            QPointer<QWidget> widget = &WidgetOf(*peer);
            QVERIFY2(widget->window() == &WindowOf(form), what + ": not on the form's window");
            peer->SetBounds({ 100, 10, 75, 25 });
            QCOMPARE(widget->geometry(), QRect(100, 10, 75, 25));
            // Made on a form already shown, as none of the program's is.
            peer->SetVisible(true);
            QVERIFY2(widget->isVisible(), what);
            // The user clicks it: it takes the focus, and says so.
            QTest::mouseClick(widget, Qt::LeftButton);
            QVERIFY2(QApplication::focusWidget() == widget, what);
            QVERIFY2(events.focusReports == 1, what + ": the focus taken, and not reported");
            peer->SetEnabled(false);
            QVERIFY2(!widget->isEnabled(), what);
            QVERIFY2(QApplication::focusWidget() == &WindowOf(form), what + ": the focus left on a disabled control");
            peer->SetVisible(false);
            QVERIFY2(widget->isHidden(), what);
            peer.reset();
            QVERIFY2(widget.isNull(), what + ": the widget outlives its peer");
        }
    }

    void aFailedFormLeavesNoWidgetBehind()
    {
        const int widgetsBefore = QApplication::allWidgets().size();
        TComponent owner(nullptr);
        try {
            owner.CreateComponent<TTestForm>("TBadValueForm");
            QFAIL("the form was built");
        } catch (const Exception& e) {
            QCOMPARE(QString::fromStdString(e.Message()), QString("Error reading Button2.Width: Invalid property value"));
        }
        QCOMPARE(QApplication::allWidgets().size(), widgetsBefore);
    }

    void disablingGreysAndRepaintsTheButton()
    {
        // A value that changes nothing never reaches the peer: that is the
        // core's guard, tested over the fake backend.
        TComponent owner(nullptr);
        auto& form = owner.CreateComponent<TPairForm>();
        ShowActive(form);
        PaintCounter paints(WidgetOf(form.one));
        QTest::qWait(50);
        paints.count = 0;

        form.one.SetEnabled(false);
        QTRY_VERIFY(paints.count > 0);
        QVERIFY(!WidgetOf(form.one).isEnabled());
    }

    void disablingTheFocusedButtonLeavesTheFocusOnTheWindow()
    {
        TComponent owner(nullptr);
        auto& form = owner.CreateComponent<TPairForm>();
        ShowActive(form);

        // Qt on its own would hand the focus to the next button.
        form.zero.SetEnabled(true);
        form.one.SetEnabled(false);
        QCOMPARE(form.ActiveControl(), nullptr);
        QCOMPARE(QApplication::focusWidget(), &WindowOf(form));
        form.zero.SetEnabled(true);
        QCOMPARE(QApplication::focusWidget(), &WindowOf(form));

        QTest::keyClick(&WindowOf(form), Qt::Key_Tab);
        QCOMPARE(form.ActiveControl(), &form.zero);
        QCOMPARE(QApplication::focusWidget(), &WidgetOf(form.zero));
        QVERIFY(static_cast<QPushButton&>(WidgetOf(form.zero)).isDefault());
    }

    void arrowsWithAltMoveNothing()
    {
        TComponent owner(nullptr);
        auto& form = owner.CreateComponent<TPairForm>();
        ShowActive(form);
        // A push button on its own moves the focus on any arrow.
        QTest::keyClick(&WidgetOf(form.one), Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), &WidgetOf(form.one));
        QTest::keyClick(&WidgetOf(form.one), Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), &WidgetOf(form.zero));
    }

    void aFormActivatedWithoutActiveControlFocusesTheFirstEnabledOne()
    {
        TComponent owner(nullptr);
        auto& form = owner.CreateComponent<TPairForm>();
        ShowActive(form);

        QWidget other;
        other.setWindowTitle("other");
        other.resize(100, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));

        // Disabled while the form is inactive: nothing moves now, within the
        // form either, where the window itself holds the focus...
        form.one.SetEnabled(false);
        QCOMPARE(form.ActiveControl(), nullptr);
        QCOMPARE(WindowOf(form).focusWidget(), &WindowOf(form));
        QVERIFY(other.isActiveWindow());
        // ...and the enabled button takes the focus when the form is activated.
        WindowOf(form).activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&WindowOf(form)));
        QTRY_COMPARE(form.ActiveControl(), &form.zero);
        QCOMPARE(QApplication::focusWidget(), &WidgetOf(form.zero));
    }
};

QTEST_MAIN(TestQtComponents)
#include "tst_qt_components.moc"

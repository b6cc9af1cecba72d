// The component layer on its own: ownership, the timer, the reading of form
// descriptions and the Enabled rule, against a real X server.
#include "FailureRecorder.h"
#include "components/Button.h"
#include "components/ComponentClasses.h"
#include "components/Exception.h"
#include "components/Form.h"
#include "components/Timer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <chrono>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Records the order in which components are freed.
class TRecorder final : public TComponent {
public:
    TRecorder(TComponent& owner, std::vector<std::string>& log, std::string name)
        : TComponent(&owner), m_log(log) { SetName(std::move(name)); }
    // The name can still be read here, because the TComponent part is destroyed only after this
    // body has run.
    ~TRecorder() override { m_log.push_back(Name()); }

private:
    // Written to from the destructor, so the vector must outlive the owner that frees this
    // recorder.
    std::vector<std::string>& m_log;
};

// A form read from one of the test descriptions built into this test.
class TTestForm final : public TForm {
public:
    TTestForm(TComponent& owner, const std::string& className)
        : TForm(owner)
    {
        // The description is read inside the constructor, so a failure leaves it as an exception
        // and no finished form ever exists. The test of description failures rests on this.
        ReadForm(*this, className);
    }
};

// A form with two buttons made in code, for the Enabled rule.
class TPairForm final : public TForm {
public:
    // Members are initialised in the order of their declaration, so `one` is created before
    // `zero`. The focus tests expect `one` to be the first to get the focus. The form owns both
    // buttons; the references only give the tests access.
    explicit TPairForm(TComponent& owner)
        : TForm(owner)
        , one(CreateComponent<TButton>())
        , zero(CreateComponent<TButton>())
    {
        SetBoundsRect({ 100, 100, 300, 200 });
        one.SetBoundsRect({ 10, 10, 75, 25 });
        zero.SetBoundsRect({ 10, 50, 75, 25 });
        Loaded();
    }
    TButton& one;
    TButton& zero;
};

// Counts the paint events of a widget.
class PaintCounter final : public QObject {
public:
    // Qt drops an event filter by itself when the filter object is destroyed, so the counter may
    // go before the widget does.
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // False passes the event on, so the widget still paints while it is being counted.
        return false;
    }
};

}

// Each test makes its own root component on the stack, so what it built is freed when the test
// returns, even after a failed check. The tests share only the registered classes and the list of
// recorded failures.
class TestComponents : public QObject {
    Q_OBJECT

private:
    std::vector<std::string> m_failures;

private slots:
    void initTestCase()
    {
        // Form descriptions name their component classes as text, so the classes are registered
        // once, before the first test reads a form.
        RegisterComponents(ComponentClasses());
        // An exception that a timer's handler lets out ends up here as its message, where the test
        // can look at it after the event loop has run.
        RecordFailures<Exception>([this](const Exception& e) { m_failures.push_back(e.Message()); });
    }
    // Qt Test calls this before every test function and every data row, so no test sees the
    // failures of an earlier one.
    void init() { m_failures.clear(); }

    void ownerFreesWhatItOwnsNewestFirst()
    {
        std::vector<std::string> log;
        {
            TComponent owner(nullptr);
            auto& first = owner.CreateComponent<TRecorder>(log, "first");
            first.CreateComponent<TRecorder>(log, "grandchild");
            owner.CreateComponent<TRecorder>(log, "second");
            // Only direct components count: the grandchild belongs to `first`, so the count is 2
            // and not 3.
            QCOMPARE(owner.ComponentCount(), 2u);
            QCOMPARE(first.Owner(), &owner);
            QVERIFY(log.empty());
        }
        // `second` is the newest and goes first. `first` writes its name in its own destructor
        // body, before its base class frees what it owns, so the grandchild comes last.
        QCOMPARE(log, (std::vector<std::string> { "second", "first", "grandchild" }));
    }

    void timerCallsItsHandlerAndRunsOnAfterAFailure()
    {
        TComponent owner(nullptr);
        auto& timer = owner.CreateComponent<TTimer>();
        timer.SetInterval(10ms);
        int calls = 0;
        timer.SetOnTimer([&](TComponent* sender) {
            QCOMPARE(sender, &timer);
            // Calls 2, 4 and 6 throw, so six calls leave at least three recorded failures, and
            // calls 3 and 5 show that the timer ran on after one.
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
            // The count is noted after the timer is disabled. The wait of 60 ms spans six
            // intervals, enough for a timer still running to give itself away.
            const int whenDisabled = calls;
            QTest::qWait(60);
            QCOMPARE(calls, whenDisabled);
            timer.SetEnabled(true);
            QTRY_VERIFY(calls > whenDisabled);
        }
        // `calls` is declared outside the block, so it can still be read, and a late call would
        // still show, once the owner has freed the timer.
        const int whenFreed = calls;
        QTest::qWait(60);
        QCOMPARE(calls, whenFreed);
    }

    void lateExpiriesMergeIntoOneCall()
    {
        // A handler slower than the interval: expiries that fall due while it
        // runs must not pile up into a burst of calls afterwards.
        TComponent owner(nullptr);
        auto& timer = owner.CreateComponent<TTimer>();
        timer.SetInterval(10ms);
        std::vector<qint64> startedAt;
        QElapsedTimer clock;
        clock.start();
        timer.SetOnTimer([&](TComponent*) {
            startedAt.push_back(clock.elapsed());
            // The sleep blocks the event loop for 35 ms, during which a 10 ms timer falls due
            // three more times.
            QThread::msleep(35);
        });
        QTRY_VERIFY(startedAt.size() >= 6);
        timer.SetEnabled(false);
        for (std::size_t i = 1; i < startedAt.size(); ++i)
            QVERIFY2(startedAt[i] - startedAt[i - 1] >= 35, "two calls came back to back");
    }

    void descriptionFailures_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("exceptionClass");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "TNoSuchForm" << "EResNotFound" << "Resource TNoSuchForm not found";
        QTest::newRow("bad value") << "TBadValueForm" << "EReadError"
                                   << "Error reading Button2.Width: Invalid property value";
        QTest::newRow("unknown property") << "TUnknownPropertyForm" << "EReadError"
                                          << "Error reading Button1.Colour: Property Colour does not exist";
        // No property is being read when the class is looked up, so this message lacks the "Error
        // reading" prefix with its component and property.
        QTest::newRow("unknown class") << "TUnknownClassForm" << "EReadError" << "Class TLabel not found";
        QTest::newRow("form's own property") << "TBadFontForm" << "EReadError"
                                             << "Error reading Form2.Font.Height: Invalid property value";
        QTest::newRow("unknown handler") << "TMissingHandlerForm" << "EReadError"
                                         << "Error reading Timer1.OnTimer: Method Timer9Timer not found";
    }
    void descriptionFailures()
    {
        QFETCH(QString, className);
        QFETCH(QString, exceptionClass);
        QFETCH(QString, message);
        // Counted before the build, so that a widget left behind by a half-built form shows up as
        // a difference afterwards.
        const int widgetsBefore = QApplication::allWidgets().size();
        // Made outside the try block, so that it survives the exception and can be asked how many
        // components it still owns.
        TComponent owner(nullptr);
        try {
            owner.CreateComponent<TTestForm>(className.toStdString());
            QFAIL("the form was built");
        } catch (const Exception& e) {
            QCOMPARE(QString(e.ClassName()), exceptionClass);
            QCOMPARE(QString::fromStdString(e.Message()), message);
        }
        // Whatever was built before the failure is gone again.
        QCOMPARE(owner.ComponentCount(), 0u);
        QCOMPARE(QApplication::allWidgets().size(), widgetsBefore);
    }

    void settingTheSameEnabledChangesNothing()
    {
        TComponent owner(nullptr);
        auto& form = owner.CreateComponent<TPairForm>();
        form.Show();
        QVERIFY(QTest::qWaitForWindowActive(&form.Window()));
        QTRY_COMPARE(form.ActiveControl(), &form.one);
        PaintCounter paints(form.one.Widget());
        // Paint events from the first showing get 50 ms to arrive before the counter is reset, so
        // that they are not put down to SetEnabled.
        QTest::qWait(50);
        paints.count = 0;

        form.one.SetEnabled(true);
        QTest::qWait(50);
        QCOMPARE(paints.count, 0);
        QCOMPARE(form.ActiveControl(), &form.one);

        // A real change must repaint the button. This also proves that the counter sees paint
        // events, without which the zero above would mean nothing.
        form.one.SetEnabled(false);
        QTRY_VERIFY(paints.count > 0);
        QVERIFY(!form.one.Widget().isEnabled());
    }

    void disablingTheFocusedButtonLeavesTheFocusOnTheWindow()
    {
        TComponent owner(nullptr);
        auto& form = owner.CreateComponent<TPairForm>();
        form.Show();
        QVERIFY(QTest::qWaitForWindowActive(&form.Window()));
        QTRY_COMPARE(form.ActiveControl(), &form.one);

        // Qt on its own would hand the focus to the next button.
        form.zero.SetEnabled(true);
        form.one.SetEnabled(false);
        // No control is active now, though the form's window itself holds the focus, as the next
        // check shows.
        QCOMPARE(form.ActiveControl(), nullptr);
        QCOMPARE(QApplication::focusWidget(), &form.Window());
        // `zero` is enabled already, so setting it again must not draw the focus to it.
        form.zero.SetEnabled(true);
        QCOMPARE(QApplication::focusWidget(), &form.Window());

        // The key goes to the window, since that is where the focus rests. `one` is disabled, so
        // Tab passes over it and reaches `zero`.
        QTest::keyClick(&form.Window(), Qt::Key_Tab);
        QCOMPARE(form.ActiveControl(), &form.zero);
    }

    void aFormActivatedWithoutActiveControlFocusesTheFirstEnabledOne()
    {
        TComponent owner(nullptr);
        auto& form = owner.CreateComponent<TPairForm>();
        form.Show();
        QVERIFY(QTest::qWaitForWindowActive(&form.Window()));
        QTRY_COMPARE(form.ActiveControl(), &form.one);

        // A second top-level window takes the activation away, so that `one` can be disabled while
        // the form is inactive.
        QWidget other;
        other.setWindowTitle("other");
        other.resize(100, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));

        // Disabled while the form is inactive: nothing moves now...
        form.one.SetEnabled(false);
        QCOMPARE(form.ActiveControl(), nullptr);
        // The active window's own focus widget is the yardstick, which also holds when `other` has
        // none and both sides are null.
        QCOMPARE(QApplication::focusWidget(), other.focusWidget());
        // ...and the enabled button takes the focus when the form is activated.
        form.Window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form.Window()));
        // Activation reaches the form through events from the window system, so the check is
        // repeated until the focus has moved or the time runs out.
        QTRY_COMPARE(form.ActiveControl(), &form.zero);
    }
};

QTEST_MAIN(TestComponents)
#include "tst_components.moc"

/*
 * Checks the integer arithmetic that fits a form's design to another text size. One table feeds
 * MulDivRounded, which multiplies, divides and rounds to the nearest integer. The other feeds
 * ScaleEdges, which scales a rectangle's edges and takes width and height from the results. Each
 * test function runs once for every row of the _data slot that bears its name.
 */
#include "components/Scaling.h"

#include <QTest>

// Lets the test table store Bounds as a column type and QFETCH read it back.
Q_DECLARE_METATYPE(Bounds)

class TestScaling : public QObject {
    Q_OBJECT

private slots:
    void roundsHalvesAwayFromZero_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("numerator");
        QTest::addColumn<int>("denominator");
        QTest::addColumn<int>("expected");
        // Font heights at common densities, designed at 96 pixels per inch.
        QTest::newRow("-11 at 120 dpi") << -11 << 120 << 96 << -14;
        // -11 * 144 / 96 is -16.5, an exact half, which goes to -17; truncation would give -16.
        QTest::newRow("-11 at 144 dpi") << -11 << 144 << 96 << -17;
        QTest::newRow("-11 at 192 dpi") << -11 << 192 << 96 << -22;
        QTest::newRow("-11 at 96 dpi") << -11 << 96 << 96 << -11;
        QTest::newRow("half up") << 5 << 1 << 2 << 3;
        QTest::newRow("negative half down") << -5 << 1 << 2 << -3;
        QTest::newRow("just below half") << 49 << 1 << 100 << 0;
        // The quotient's sign decides the direction: 5 / -2 is -2.5 and becomes -3, although the
        // value itself is positive.
        QTest::newRow("negative denominator") << 5 << 1 << -2 << -3;
    }
    void roundsHalvesAwayFromZero()
    {
        QFETCH(int, value);
        QFETCH(int, numerator);
        QFETCH(int, denominator);
        QFETCH(int, expected);
        QCOMPARE(MulDivRounded(value, numerator, denominator), expected);
    }

    void scalesEdgesNotSizes_data()
    {
        QTest::addColumn<Bounds>("designed");
        QTest::addColumn<int>("textHeight");
        QTest::addColumn<Bounds>("expected");
        const Bounds button1 { 312, 80, 75, 25 };
        const Bounds button2 { 312, 128, 75, 25 };
        QTest::newRow("button 1 at 13") << button1 << 13 << button1;
        QTest::newRow("button 2 at 13") << button2 << 13 << button2;
        // Scaling the bottom edge gives the two buttons different heights.
        QTest::newRow("button 1 at 16") << button1 << 16 << Bounds { 384, 98, 92, 31 };
        // Top 128 * 16 / 13 = 157.5 gives 158, and bottom 153 * 16 / 13 = 188.3 gives 188, so the
        // height is 30. Button 1 runs from 98 to 129, which is 31.
        QTest::newRow("button 2 at 16") << button2 << 16 << Bounds { 384, 158, 92, 30 };
        // 26 is twice 13, so nothing is rounded and both buttons keep equal heights.
        QTest::newRow("button 1 at 26") << button1 << 26 << Bounds { 624, 160, 150, 50 };
        QTest::newRow("button 2 at 26") << button2 << 26 << Bounds { 624, 256, 150, 50 };
    }
    void scalesEdgesNotSizes()
    {
        QFETCH(Bounds, designed);
        QFETCH(int, textHeight);
        QFETCH(Bounds, expected);
        // 13 is the divisor, the text height of the design, so the rows at 13 must come back
        // unchanged.
        const Bounds scaled = ScaleEdges(designed, textHeight, 13);
        QCOMPARE(scaled.left, expected.left);
        QCOMPARE(scaled.top, expected.top);
        QCOMPARE(scaled.width, expected.width);
        QCOMPARE(scaled.height, expected.height);
    }
};

QTEST_APPLESS_MAIN(TestScaling)
#include "tst_scaling.moc"

// Window texts on Linux: the application title of a program file whose name
// is not plain ASCII.
#include "app/ApplicationTitle.h"
#include "app/TextCase.h"

#include <QTest>

class TestQtText : public QObject {
    Q_OBJECT

private slots:
    void titleOfUtf8Names_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("capital umlaut first") << "/x/ÄRGER.bin" << "Ärger";
        QTest::newRow("umlauts after the first") << "/x/FLÄGGE" << "Flägge";
        QTest::newRow("three-byte first character") << "/x/€URO" << "€uro";
        // 255 characters, not bytes, and never half a character.
        QTest::newRow("long") << "/x/" + QString(300, u'Ä') << u'Ä' + QString(254, u'ä');
    }
    void titleOfUtf8Names()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(QString::fromStdString(ApplicationTitle(path.toStdString(), WindowTextCase())), title);
    }
};

QTEST_APPLESS_MAIN(TestQtText)
#include "tst_qt_text.moc"

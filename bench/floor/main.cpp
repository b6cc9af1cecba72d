// The floor that flagwatch is measured against: a bare Qt Widgets window of the
// same size, two push buttons where flagwatch has its own, and a 1-second timer
// that does nothing. Its timer is as precise as flagwatch's, so both wake up
// the same number of times and any difference is flagwatch's own work.
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Floor"));
    window.setGeometry(86, 201, 696, 480);
    QPushButton one(QStringLiteral("1"), &window);
    one.setGeometry(312, 80, 75, 25);
    QPushButton zero(QStringLiteral("0"), &window);
    zero.setGeometry(312, 128, 75, 25);

    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1000);
    QObject::connect(&timer, &QTimer::timeout, [] { });
    timer.start();

    window.show();
    return app.exec();
}

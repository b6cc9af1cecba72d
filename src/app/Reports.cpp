/*
 * Shows a blocking stop box through Qt, and sorts a captured failure by type into the class name,
 * message and address that a report can use.
 */
#include "app/Reports.h"

#include "components/Exception.h"

#include <QMessageBox>
#include <QString>

void ShowStopBox(const std::string& caption, const std::string& text)
{
    QString shown = QString::fromStdString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(caption), shown, QMessageBox::Ok);
    // A message is shown as it is, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    // Runs a nested event loop, so timers and other events are still handled until the box is
    // answered.
    box.exec();
}

FailureInfo DescribeFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Exception& e) {
        return { e.ClassName(), e.Message(), e.RaisedAt() };
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base, which would otherwise take it and give what()
        // as the message.
        return { "EOutOfMemory", "Out of memory", nullptr };
    } catch (const std::exception& e) {
        return { "Exception", e.what(), nullptr };
    } catch (...) {
        return { "Exception", "Unknown failure", nullptr };
    }
}

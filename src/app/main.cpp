#include "Unit1.h"
#include "app/Application.h"

#include <optional>

int main()
{
    std::optional<TApplication> application;
    try {
        application.emplace();
    } catch (...) {
        // Without the application object there is nothing to show a report
        // with; the exit code still tells.
        return 1;
    }
    try {
        application->CreateForm(Form1);
        application->Run(RequestedStartShowState());
    } catch (...) {
        application->ShowLastChanceReport(std::current_exception());
        return 1;
    }
    return 0;
}

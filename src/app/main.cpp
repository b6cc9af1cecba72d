#include "Unit1.h"
#include "app/Application.h"
#include "app/SessionEnd.h"
#include "app/StartShowState.h"

int main()
{
    TApplication application;
    try {
        application.CreateForm(Form1);
        WatchSessionEnd([] { Application->Terminate(); });
        application.Run(RequestedStartShowState());
    } catch (...) {
        TApplication::ShowLastChanceReport(std::current_exception());
        return 1;
    }
    return 0;
}

#include "Unit1.h"
#include "app/Application.h"

int main()
{
    TApplication application;
    try {
        application.CreateForm(Form1);
        application.Run(RequestedStartShowState());
    } catch (...) {
        application.ShowLastChanceReport(std::current_exception());
        return 1;
    }
    return 0;
}

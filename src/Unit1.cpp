#include "Unit1.h"

#include "components/Button.h"
#include "components/Exception.h"
#include "components/Timer.h"
#include "flag/PollTick.h"

TForm1* Form1 = nullptr;

namespace {

const std::string FlagFileName = "Name.dat";

template<typename T>
void Bind(T*& field, TComponent& component)
{
    field = dynamic_cast<T*>(&component);
    if (!field)
        throw EReadError("Invalid class for field " + component.Name());
}

}

TForm1::TForm1(TComponent& owner)
    : TForm(owner)
{
    ReadForm(*this, ClassName());
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

TNotifyEvent TForm1::FindMethod(const std::string& name)
{
    if (name == "Timer1Timer")
        return [this](TComponent* sender) { Timer1Timer(sender); };
    return TForm::FindMethod(name);
}

void TForm1::BindField(const std::string& name, TComponent& component)
{
    if (name == "Timer1")
        Bind(Timer1, component);
    else if (name == "Button1")
        Bind(Button1, component);
    else if (name == "Button2")
        Bind(Button2, component);
}

void TForm1::Timer1Timer(TComponent*)
{
    PollTick(FlagFileName, *Button1, *Button2);
}

#include "Unit1.h"

#include "components/Button.h"
#include "components/Exception.h"
#include "components/Timer.h"
#include "components/Worker.h"
#include "flag/FlagRead.h"

#include <map>

TForm1* Form1 = nullptr;

namespace {

const std::string FlagFileName = "Name.dat";

// The handlers and fields that the form publishes to its description.
using Handler = void (TForm1::*)(TComponent*);
const std::map<std::string, Handler, std::less<>> PublishedMethods {
    { "Timer1Timer", &TForm1::Timer1Timer },
};

template<typename T>
void BindTo(T*& field, TComponent& component)
{
    field = dynamic_cast<T*>(&component);
    if (!field)
        throw EReadError("Invalid class for field " + component.Name());
}

using FieldBinder = void (*)(TForm1&, TComponent&);
const std::map<std::string, FieldBinder, std::less<>> PublishedFields {
    { "Timer1", [](TForm1& f, TComponent& c) { BindTo(f.Timer1, c); } },
    { "Button1", [](TForm1& f, TComponent& c) { BindTo(f.Button1, c); } },
    { "Button2", [](TForm1& f, TComponent& c) { BindTo(f.Button2, c); } },
};

}

TForm1::TForm1(TComponent& owner)
    : TForm(owner)
{
    ReadForm(*this, ClassName());
    // The worker is the form's newest component, so it goes first when the
    // form is freed; the poll goes before it, with the form's own fields, and
    // takes the way from a late reply to the buttons with it.
    m_poll.emplace(
        CreateComponent<TWorker>(), FlagFileName, [this] { return ShownFlag(*Button1, *Button2); },
        [this](const FlagRead& read) { ApplyFlag(read, *Button1, *Button2); });
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

TNotifyEvent TForm1::FindMethod(const std::string& name)
{
    const auto method = PublishedMethods.find(name);
    if (method == PublishedMethods.end())
        return TForm::FindMethod(name);
    return [this, handler = method->second](TComponent* sender) { (this->*handler)(sender); };
}

void TForm1::BindField(const std::string& name, TComponent& component)
{
    if (const auto field = PublishedFields.find(name); field != PublishedFields.end())
        field->second(*this, component);
}

void TForm1::Timer1Timer(TComponent*)
{
    m_poll->Tick();
}

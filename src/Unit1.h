#pragma once

#include "components/Form.h"
#include "flag/FlagPoll.h"

#include <optional>

class TButton;
class TTimer;

// The indicator window: two buttons showing the flag's value, and the timer
// that polls it. Everything about its looks comes from its description,
// Unit1.json; the class adds the fields the description fills, the tick
// handler it binds, and the worker that reads the file for the tick.
class TForm1 final : public TForm {
public:
    explicit TForm1(TComponent& owner);
    ~TForm1() override;

    const char* ClassName() const override { return "TForm1"; }
    TNotifyEvent FindMethod(const std::string& name) override;
    void BindField(const std::string& name, TComponent& component) override;

    TTimer* Timer1 = nullptr;
    TButton* Button1 = nullptr;
    TButton* Button2 = nullptr;

    void Timer1Timer(TComponent* Sender);

private:
    std::optional<TFlagPoll> m_poll;
};

// The one indicator window, once the application has created it.
extern TForm1* Form1;

#pragma once

// Forms that the tests build, on the fake backend or on a real one.

#include "components/Button.h"
#include "components/Form.h"

#include <string>

// A form read from a description that the test provides, under the class
// name that names it.
class TTestForm final : public TForm {
public:
    TTestForm(TComponent& owner, const std::string& className)
        : TForm(owner)
        , m_className(className)
    {
        ReadForm(*this, className);
    }
    const char* ClassName() const override { return m_className.c_str(); }

private:
    std::string m_className;
};

// A form with two buttons made in code, in tab order.
class TPairForm final : public TForm {
public:
    explicit TPairForm(TComponent& owner)
        : TForm(owner)
        , one(CreateComponent<TButton>())
        , zero(CreateComponent<TButton>())
    {
        SetName("Pair");
        one.SetName("Button1");
        zero.SetName("Button2");
        SetBoundsRect({ 100, 100, 300, 200 });
        one.SetBoundsRect({ 10, 10, 75, 25 });
        zero.SetBoundsRect({ 10, 50, 75, 25 });
        Loaded();
    }
    TButton& one;
    TButton& zero;
};

#include "components/Component.h"

#include "components/Exception.h"

#include <QJsonValue>

namespace {

[[noreturn]] void InvalidValue()
{
    throw Exception("Invalid property value");
}

}

int PropertyValue::Int() const
{
    if (!json.isDouble() || json.toDouble() != json.toInt())
        InvalidValue();
    return json.toInt();
}

bool PropertyValue::Bool() const
{
    if (!json.isBool())
        InvalidValue();
    return json.toBool();
}

std::string PropertyValue::String() const
{
    if (!json.isString())
        InvalidValue();
    return json.toString().toStdString();
}

TComponent::TComponent(TComponent* owner)
    : m_owner(owner)
{
}

TComponent::~TComponent()
{
    DestroyComponents();
}

void TComponent::DestroyComponents()
{
    while (!m_components.empty())
        m_components.pop_back();
}

void TComponent::SetProperty(std::string_view name, const PropertyValue&)
{
    throw Exception("Property " + std::string(name) + " does not exist");
}

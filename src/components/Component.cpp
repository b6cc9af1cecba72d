/*
 * Reads typed values out of a form description's JSON, and frees owned components. The readers
 * test the JSON type before they take the value, so nothing is converted: 1.0 is no Int, and 1 is
 * no Bool.
 */
#include "components/Component.h"

#include "components/Exception.h"

#include <nlohmann/json.hpp>

namespace {

[[noreturn]] void InvalidValue()
{
    throw Exception("Invalid property value");
}

}

int PropertyValue::Int() const
{
    if (!json.is_number_integer())
        InvalidValue();
    // Read in 64 bits first, so that 2147483648 fails the range check instead of wrapping to a
    // negative int.
    const auto value = json.get<std::int64_t>();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        InvalidValue();
    return static_cast<int>(value);
}

bool PropertyValue::Bool() const
{
    if (!json.is_boolean())
        InvalidValue();
    return json.get<bool>();
}

std::string PropertyValue::String() const
{
    if (!json.is_string())
        InvalidValue();
    return json.get<std::string>();
}

std::vector<std::string> PropertyValue::Names() const
{
    if (!json.is_array())
        InvalidValue();
    std::vector<std::string> names;
    for (const auto& name : json) {
        if (!name.is_string())
            InvalidValue();
        names.push_back(name.get<std::string>());
    }
    return names;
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
    // Popped one at a time to keep newest first, an order that the vector's own clean-up does not
    // promise. A repeated call finds the list empty and does nothing.
    while (!m_components.empty())
        m_components.pop_back();
}

void TComponent::SetProperty(std::string_view name, const PropertyValue&)
{
    throw Exception("Property " + std::string(name) + " does not exist");
}

#pragma once

#include "components/Component.h"

#include <string_view>
#include <unordered_map>

// A class's settable properties: name to setter, filled where the class is
// defined. A class looks a property up in its own table and hands what it does
// not know to its base class.
template<typename C>
using PropertyTable = std::unordered_map<std::string_view, void (*)(C&, const PropertyValue&)>;

template<typename C>
bool ApplyProperty(const PropertyTable<C>& table, C& component, std::string_view name, const PropertyValue& value)
{
    const auto setter = table.find(name);
    if (setter == table.end())
        return false;
    setter->second(component, value);
    return true;
}

// Form descriptions are JSON documents built into the program as resources
// named after the form class. An object gives a component's name, class and
// properties; nested objects group sub-properties ("Font": {"Height": -11}
// sets Font.Height); "components" lists the owned components in the order in
// which they are created. Properties are applied in the order written.
#include "components/ComponentRegistry.h"
#include "components/Exception.h"
#include "components/Form.h"
#include "components/FormResource.h"

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

void ApplyProperties(TComponent& component, TForm& root, const Json& properties, const std::string& prefix)
{
    if (!properties.is_object())
        throw EReadError("Error reading " + component.Name() + ": Invalid property list");
    for (const auto& [key, value] : properties.items()) {
        const std::string name = prefix + key;
        if (value.is_object()) {
            ApplyProperties(component, root, value, name + ".");
            continue;
        }
        try {
            component.SetProperty(name, PropertyValue { value, root });
        } catch (const EReadError&) {
            throw;
        } catch (const Exception& e) {
            throw EReadError("Error reading " + component.Name() + "." + name + ": " + e.Message());
        }
    }
}

std::string StringOr(const Json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

const Json& MemberOr(const Json& object, const char* key, const Json& fallback)
{
    const auto found = object.find(key);
    return found != object.end() ? *found : fallback;
}

Json LoadDescription(const std::string& className)
{
    const std::optional<std::string> text = LoadFormResource(className);
    if (!text)
        throw EResNotFound("Resource " + className + " not found");
    try {
        Json description = Json::parse(*text);
        if (!description.is_object())
            throw EReadError("Error reading " + className + ": not a form description");
        return description;
    } catch (const Json::parse_error& e) {
        throw EReadError("Error reading " + className + ": " + e.what());
    }
}

}

void ReadForm(TForm& form, const std::string& className)
{
    const Json description = LoadDescription(className);
    const Json none = Json::object();
    const Json noComponents = Json::array();
    form.SetName(StringOr(description, "object"));
    ApplyProperties(form, form, MemberOr(description, "properties", none), "");
    // The window is made with the place, size and caption just read, before
    // the controls that stand in it.
    form.HandleNeeded();

    const ComponentRegistry& classes = ComponentClasses();
    for (const Json& object : MemberOr(description, "components", noComponents)) {
        const std::string componentClass = StringOr(object, "class");
        const auto create = classes.Find(componentClass);
        if (!create)
            throw EReadError("Class " + componentClass + " not found");
        TComponent& component = create(form);
        component.SetName(StringOr(object, "object"));
        form.BindField(component.Name(), component);
        ApplyProperties(component, form, MemberOr(object, "properties", none), "");
    }

    for (std::size_t i = 0; i < form.ComponentCount(); ++i)
        form.Component(i).Loaded();
    form.Loaded();
}

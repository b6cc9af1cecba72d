#pragma once

#include <map>
#include <string>

class TComponent;

// The component classes a form description may name, by class name.
class ComponentRegistry {
public:
    using Factory = TComponent& (*)(TComponent& owner);

    void Register(std::string className, Factory factory);
    // Null when no class of that name is registered.
    Factory Find(const std::string& className) const;

private:
    std::map<std::string, Factory, std::less<>> m_factories;
};

// The program's registry, which form descriptions are read against.
ComponentRegistry& ComponentClasses();

// Registers this layer's classes: TButton and TTimer. Called once at start-up.
void RegisterComponents(ComponentRegistry& registry);

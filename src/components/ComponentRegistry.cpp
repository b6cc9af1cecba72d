/*
 * Maps class names to functions that create a component inside a given owner, which then holds it.
 * RegisterComponents has to run before Find can return its classes.
 */
#include "components/ComponentRegistry.h"

#include "components/Button.h"
#include "components/Timer.h"

void ComponentRegistry::Register(std::string className, Factory factory)
{
    // Registering a name again replaces its factory.
    m_factories[std::move(className)] = factory;
}

ComponentRegistry::Factory ComponentRegistry::Find(const std::string& className) const
{
    const auto found = m_factories.find(className);
    return found == m_factories.end() ? nullptr : found->second;
}

ComponentRegistry& ComponentClasses()
{
    // Made on the first call, so it is ready whenever it is asked for.
    static ComponentRegistry registry;
    return registry;
}

void RegisterComponents(ComponentRegistry& registry)
{
    registry.Register("TButton", [](TComponent& owner) -> TComponent& { return owner.CreateComponent<TButton>(); });
    registry.Register("TTimer", [](TComponent& owner) -> TComponent& { return owner.CreateComponent<TTimer>(); });
}

#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TForm;

// What a form description hands a property setter: the value as written, and
// the form being read, where event handlers are looked up by name. A value of
// the wrong kind raises Exception("Invalid property value").
struct PropertyValue {
    const nlohmann::ordered_json& json;
    TForm& root;

    int Int() const;
    bool Bool() const;
    std::string String() const;
    // A set, written as a list of names.
    std::vector<std::string> Names() const;
};

// The base of everything a form is built from. A component has a name and an
// owner; the owner holds it and frees it when the owner itself is freed, newest
// first, and nothing else frees it.
class TComponent {
public:
    explicit TComponent(TComponent* owner);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return m_owner; }
    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    // Creates a component owned by this one and returns it. If its constructor
    // throws, nothing is kept.
    template<typename T, typename... Args>
    T& CreateComponent(Args&&... args)
    {
        auto component = std::make_unique<T>(*this, std::forward<Args>(args)...);
        T& created = *component;
        m_components.push_back(std::move(component));
        return created;
    }

    std::size_t ComponentCount() const { return m_components.size(); }
    TComponent& Component(std::size_t index) const { return *m_components[index]; }

    // Applies one property of a form description. Throws Exception when the
    // property is unknown or its value does not fit.
    virtual void SetProperty(std::string_view name, const PropertyValue& value);

    // Called once the whole description has been read.
    virtual void Loaded() { }

protected:
    void DestroyComponents();

private:
    TComponent* m_owner;
    std::string m_name;
    std::vector<std::unique_ptr<TComponent>> m_components;
};

using TNotifyEvent = std::function<void(TComponent* sender)>;

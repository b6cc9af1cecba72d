#pragma once

#include "components/Component.h"
#include "components/Bounds.h"

#include <string>

// A component with a place and a caption: a form, or a control on one.
// Subclasses show what changes through the two hooks.
class TControl : public TComponent {
public:
    using TComponent::TComponent;

    const Bounds& BoundsRect() const { return m_bounds; }
    void SetBoundsRect(const Bounds& bounds);

    const std::string& Caption() const { return m_caption; }
    void SetCaption(std::string caption);

    void SetProperty(std::string_view name, const PropertyValue& value) override;

protected:
    virtual void BoundsChanged() { }
    virtual void CaptionChanged() { }

private:
    Bounds m_bounds;
    std::string m_caption;
};

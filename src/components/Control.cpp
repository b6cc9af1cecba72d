/*
 * Keeps a control's bounds and caption, and calls a hook when either really changes. Properties
 * from a form description go through the same setters, so they reach the hooks too; a name that is
 * not applied here goes on to TComponent, which throws.
 */
#include "components/Control.h"

#include "components/PropertyTable.h"

void TControl::SetBoundsRect(const Bounds& bounds)
{
    if (bounds == m_bounds)
        return;
    // Stored before the hook runs, because an override reads the new value through BoundsRect().
    m_bounds = bounds;
    BoundsChanged();
}

void TControl::SetCaption(std::string caption)
{
    if (caption == m_caption)
        return;
    m_caption = std::move(caption);
    CaptionChanged();
}

void TControl::SetProperty(std::string_view name, const PropertyValue& value)
{
    // Each number changes a copy of the current bounds: Left 8, then Width 75 on a new control
    // call the hook twice, with 8,0,0,0 and 8,0,75,0.
    static const PropertyTable<TControl> properties {
        { "Left", [](TControl& c, const PropertyValue& v) { auto b = c.m_bounds; b.left = v.Int(); c.SetBoundsRect(b); } },
        { "Top", [](TControl& c, const PropertyValue& v) { auto b = c.m_bounds; b.top = v.Int(); c.SetBoundsRect(b); } },
        { "Width", [](TControl& c, const PropertyValue& v) { auto b = c.m_bounds; b.width = v.Int(); c.SetBoundsRect(b); } },
        { "Height", [](TControl& c, const PropertyValue& v) { auto b = c.m_bounds; b.height = v.Int(); c.SetBoundsRect(b); } },
        { "Caption", [](TControl& c, const PropertyValue& v) { c.SetCaption(v.String()); } },
    };
    if (!ApplyProperty(properties, *this, name, value))
        TComponent::SetProperty(name, value);
}

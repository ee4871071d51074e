/*
 * Creates a TooltipWindow when the pointer enters the watched component and destroys it when the
 * pointer leaves; enter and exit events merely request handleAsyncUpdate, which checks where the
 * pointer is by then.
 */
#include "HoverTooltips.h"

namespace Brevane
{

HoverTooltips::~HoverTooltips()
{
    watch (nullptr);
}

void HoverTooltips::watch (juce::Component* component)
{
    if (watched.getComponent() == component)
        return;

    if (auto* old = watched.getComponent())
        old->removeMouseListener (this);

    watched = component;

    if (component != nullptr)
        component->addMouseListener (this, true);

    // Settles the window at once for the new component, replacing a check still waiting for the
    // old one.
    cancelPendingUpdate();
    handleAsyncUpdate();
}

void HoverTooltips::handleAsyncUpdate()
{
    auto* component = watched.getComponent();
    const bool over = component != nullptr && component->isMouseOver (true);

    if (over && window == nullptr)
        window = std::make_unique<juce::TooltipWindow>();
    else if (! over)
        window.reset();
}

} // namespace Brevane

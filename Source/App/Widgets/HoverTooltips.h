#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Brevane
{

/** The framework's tooltip window, kept only while the pointer is over a
    component or one of its children. The tooltip window looks for the pointer
    about ten times a second for as long as it exists, and has the desktop do
    so too; a program left alone with the pointer elsewhere has no tips to show. */
class HoverTooltips  : private juce::MouseListener,
                       private juce::AsyncUpdater
{
public:
    HoverTooltips() = default;
    ~HoverTooltips() override;

    /** Follows the pointer over this component (usually a top-level one) and its
        children instead of the one before; nullptr watches nothing. */
    void watch (juce::Component*);

    /** The tooltip window while the pointer is over the watched component, else null. */
    juce::TooltipWindow* getWindow() const noexcept     { return window.get(); }

private:
    juce::Component::SafePointer<juce::Component> watched;
    std::unique_ptr<juce::TooltipWindow> window;

    // Decided a moment later, when the pointer has settled on its new component.
    void mouseEnter (const juce::MouseEvent&) override  { triggerAsyncUpdate(); }
    void mouseExit (const juce::MouseEvent&) override   { triggerAsyncUpdate(); }
    void handleAsyncUpdate() override;

    JUCE_DECLARE_NON_COPYABLE (HoverTooltips)
};

} // namespace Brevane

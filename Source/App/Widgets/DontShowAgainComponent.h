#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Brevane
{

/** The "Don't show the same message again" box under a notice, placed at the
    right of the area it is given. */
class DontShowAgainComponent  : public juce::Component
{
public:
    DontShowAgainComponent();

    bool isTicked() const           { return toggle.getToggleState(); }

    void resized() override;

    juce::ToggleButton toggle;

    JUCE_DECLARE_NON_COPYABLE (DontShowAgainComponent)
};

} // namespace Brevane

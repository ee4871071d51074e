/*
 * Measures a tick box with the look-and-feel, then fits it against the right edge.
 */
#include "DontShowAgainComponent.h"

namespace Brevane
{

DontShowAgainComponent::DontShowAgainComponent()
{
    toggle.setButtonText (TRANS ("Don't show the same message again"));
    addAndMakeVisible (toggle);
}

void DontShowAgainComponent::resized()
{
    toggle.setSize (100, 20);
    getLookAndFeel().changeToggleButtonWidthToFitText (toggle);

    // In an area of 300 by 50 a box 220 wide lands at x 80, y 10, with a height of 40.
    auto width = juce::jmin (toggle.getWidth(), getWidth());
    auto top = juce::jmin (10, getHeight());
    toggle.setBounds (getWidth() - width, top, width, getHeight() - top);
}

} // namespace Brevane

/*
 * Draws a region as a filled rectangle with its name at the top left; the outline is chosen from
 * the selection at each paint, so a selection change shows only after a repaint.
 */
#include "ClipComponentStandIn.h"

namespace Brevane
{

ClipComponent::ClipComponent (EditViewState& evs, tracktion_engine::Clip::Ptr c)
    : editViewState (evs), clip (std::move (c))
{
}

void ClipComponent::paint (juce::Graphics& g)
{
    auto selected = editViewState.selectionManager.isSelected (clip.get());
    g.fillAll (juce::Colour (0xff80a6d0));
    g.setColour (selected ? juce::Colours::white : juce::Colour (0xff4d7fb3));
    g.drawRect (getLocalBounds(), selected ? 3 : 1);
    g.setColour (juce::Colour (0xff1d3d5f));
    g.setFont (14.0f);
    g.drawText (clip->getName(), getLocalBounds().reduced (6, 2), juce::Justification::topLeft, true);
}

} // namespace Brevane

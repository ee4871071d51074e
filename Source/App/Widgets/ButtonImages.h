#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Brevane
{

/** Gives an image button its eight pictures, named as assets (see getImageAsset),
    and draws them edge to edge.

    Only the normal picture is needed; any other state whose name is empty is made
    from it: hovering lightens the picture, pressing and the toggled-on states darken
    it, and the disabled states fade it. A name that cannot be loaded gives an empty
    picture. */
void setButtonImages (juce::DrawableButton& button,
                      const juce::String& normal,
                      const juce::String& over,
                      const juce::String& down,
                      const juce::String& disabled,
                      const juce::String& normalOn,
                      const juce::String& overOn,
                      const juce::String& downOn,
                      const juce::String& disabledOn);

} // namespace Brevane

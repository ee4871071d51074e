#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Brevane
{

/** The scrolling area of the edit toolbar: a type of its own, nothing more. */
class ToolbarViewport  : public juce::Viewport
{
public:
    using juce::Viewport::Viewport;
};

} // namespace Brevane

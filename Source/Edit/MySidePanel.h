#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Brevane
{

/** The slide-in menu panel: a standard side panel that draws neither a
    background nor a shadow, so only its title, dismiss button and content show. */
class MySidePanel  : public juce::SidePanel
{
public:
    using juce::SidePanel::SidePanel;

    void paint (juce::Graphics&) override {}
};

} // namespace Brevane

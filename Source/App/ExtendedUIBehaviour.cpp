#include "ExtendedUIBehaviour.h"
#include "ApplicationHelpers.h"

namespace Brevane
{

std::unique_ptr<juce::Component> ExtendedUIBehaviour::createPluginWindow (tracktion_engine::PluginWindowState&)
{
    // The program's plugin window arrives with the effect rack; until then plugins open no window.
    return {};
}

void ExtendedUIBehaviour::recreatePluginWindowContentAsync (tracktion_engine::Plugin& plugin)
{
    tracktion_engine::UIBehaviour::recreatePluginWindowContentAsync (plugin);
}

void ExtendedUIBehaviour::showInfoMessage (const juce::String& message)
{
    if (auto* target = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse())
        showBubbleMessage (*target, message);
}

} // namespace Brevane

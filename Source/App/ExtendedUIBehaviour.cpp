#include "ExtendedUIBehaviour.h"
#include "ApplicationHelpers.h"

namespace Brevane
{

ExtendedUIBehaviour::ExtendedUIBehaviour()
{
    showAlert = [] (const juce::String& message)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, {}, message);
    };
}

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

void ExtendedUIBehaviour::showWarningMessage (const juce::String& message)
{
    if (windowIsUp)
    {
        if (showAlert != nullptr)
            showAlert (message);

        return;
    }

    heldWarnings.addIfNotAlreadyThere (message);
}

void ExtendedUIBehaviour::mainWindowIsUp()
{
    windowIsUp = true;
    auto held = std::move (heldWarnings);
    heldWarnings.clear();

    for (auto& message : held)
        showWarningMessage (message);
}

} // namespace Brevane

/*
 * Default answers for a program that overrides nothing: no plugin windows, information only in the
 * debug output, and warnings in a message box that doesn't block.
 */
#include "UIBehaviour.h"
#include "Engine/plugins/Plugin.h"

namespace tracktion_engine
{

std::unique_ptr<juce::Component> UIBehaviour::createPluginWindow (PluginWindowState&)
{
    return {};
}

void UIBehaviour::recreatePluginWindowContentAsync (Plugin& plugin)
{
    if (auto* state = plugin.windowState.get())
    {
        state->deleteWindow();
        state->startTimer (100);
    }
}

void UIBehaviour::showInfoMessage (const juce::String& message)
{
    DBG (message);
    // In release builds DBG expands to nothing, which would leave the parameter unused.
    juce::ignoreUnused (message);
}

void UIBehaviour::showWarningAlert (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}

} // namespace tracktion_engine

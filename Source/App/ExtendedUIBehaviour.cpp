/*
 * Answers the engine's requests for plugin windows and user messages with this program's own
 * windows. Warnings pass through a queue until mainWindowIsUp is called, and from then on go
 * straight to showAlert. Information messages skip the queue and appear beside whatever is under
 * the mouse.
 */
#include "ExtendedUIBehaviour.h"
#include "ApplicationHelpers.h"
#include "Effects/PluginWindow.h"

namespace Brevane
{

ExtendedUIBehaviour::ExtendedUIBehaviour()
{
    showAlert = [] (const juce::String& title, const juce::String& message)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
    };
}

std::unique_ptr<juce::Component> ExtendedUIBehaviour::createPluginWindow (tracktion_engine::PluginWindowState& state)
{
    // A window state that doesn't belong to a plugin fails the cast and gets no window.
    if (auto* pluginState = dynamic_cast<tracktion_engine::Plugin::WindowState*> (&state))
        return PluginWindow::create (pluginState->plugin);

    return {};
}

void ExtendedUIBehaviour::recreatePluginWindowContentAsync (tracktion_engine::Plugin& plugin)
{
    if (auto* state = plugin.windowState.get())
    {
        // The window itself stays open and rebuilds just its editor.
        if (auto* window = dynamic_cast<PluginWindow*> (state->pluginWindow.get()))
        {
            window->recreateEditorAsync();
            return;
        }
    }

    // Any other window is made anew, as the engine does it.
    tracktion_engine::UIBehaviour::recreatePluginWindowContentAsync (plugin);
}

void ExtendedUIBehaviour::showInfoMessage (const juce::String& message)
{
    if (auto* target = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse())
        showBubbleMessage (*target, message);
}

void ExtendedUIBehaviour::showWarningAlert (const juce::String& title, const juce::String& message)
{
    if (windowIsUp)
    {
        if (showAlert != nullptr)
            showAlert (title, message);

        return;
    }

    // Both title and message must match to count as a repeat, and the first arrival keeps its
    // place in the order.
    for (auto& held : heldAlerts)
        if (held.first == title && held.second == message)
            return;

    heldAlerts.emplace_back (title, message);
}

void ExtendedUIBehaviour::mainWindowIsUp()
{
    // Set before the loop, so that showWarningAlert shows each alert instead of putting it back on
    // the list.
    windowIsUp = true;
    // Working on a moved-out list keeps the loop valid if showing an alert leads to another
    // warning. The clear gives the member a known empty state after the move.
    auto held = std::move (heldAlerts);
    heldAlerts.clear();

    for (auto& [title, message] : held)
        showWarningAlert (title, message);
}

} // namespace Brevane

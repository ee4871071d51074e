#pragma once

#include "Engine/tracktion_engine.h"

namespace Brevane
{

/** The engine's user-interface hooks for this program: plugin windows and the
    engine's information and warning messages. */
class ExtendedUIBehaviour  : public tracktion_engine::UIBehaviour
{
public:
    ExtendedUIBehaviour();

    std::unique_ptr<juce::Component> createPluginWindow (tracktion_engine::PluginWindowState&) override;
    void recreatePluginWindowContentAsync (tracktion_engine::Plugin&) override;

    /** Shows the message in a bubble beside the component under the mouse, or
        nothing when the mouse is over none of the program's components. */
    void showInfoMessage (const juce::String& message) override;

    /** Problems with the user's files (an unreadable settings file, a list that
        could not be saved, a damaged recording) are shown in a message box, as
        they must be seen wherever the mouse is. Those that arrive before the main
        window is up wait for it, each once. */
    void showWarningAlert (const juce::String& title, const juce::String& message) override;

    /** Shows the alerts held back so far; later ones show at once. */
    void mainWindowIsUp();

    /** Shows one alert; a message box by default (tests replace it). */
    std::function<void (const juce::String& title, const juce::String& message)> showAlert;

private:
    bool windowIsUp = false;
    std::vector<std::pair<juce::String, juce::String>> heldAlerts;
};

} // namespace Brevane

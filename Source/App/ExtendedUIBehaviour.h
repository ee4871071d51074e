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

    /** Warnings must be seen wherever the mouse is: each is shown in a message
        box. Those that arrive before the main window is up (a settings file
        found unreadable at start-up) wait for it, each text once. */
    void showWarningMessage (const juce::String& message) override;

    /** Shows the warnings held back so far; later ones show at once. */
    void mainWindowIsUp();

    /** Shows one warning; a message box by default (tests replace it). */
    std::function<void (const juce::String&)> showAlert;

private:
    bool windowIsUp = false;
    juce::StringArray heldWarnings;
};

} // namespace Brevane

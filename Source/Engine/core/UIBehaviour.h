#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tracktion_engine
{

class Plugin;
class PluginWindowState;

/** The engine's hooks into the program's user interface. Every call arrives on
    the message thread. */
class UIBehaviour
{
public:
    UIBehaviour() = default;
    virtual ~UIBehaviour() = default;

    /** Makes the window a plugin's window state shows; empty by default. */
    virtual std::unique_ptr<juce::Component> createPluginWindow (PluginWindowState&);

    /** Rebuilds a plugin's window after its editor changed: by default the window
        is deleted and shown again 100 ms later. */
    virtual void recreatePluginWindowContentAsync (Plugin&);

    virtual void showInfoMessage (const juce::String& message);
    virtual void showWarningMessage (const juce::String& message)    { showInfoMessage (message); }
    virtual void showWarningAlert (const juce::String& title, const juce::String& message);

    JUCE_DECLARE_NON_COPYABLE (UIBehaviour)
};

} // namespace tracktion_engine

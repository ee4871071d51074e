#pragma once

#include "Engine/tracktion_engine.h"

namespace Brevane
{

/** The engine's user-interface hooks for this program: plugin windows and the
    engine's information and warning messages. */
class ExtendedUIBehaviour  : public tracktion_engine::UIBehaviour
{
public:
    ExtendedUIBehaviour() = default;

    std::unique_ptr<juce::Component> createPluginWindow (tracktion_engine::PluginWindowState&) override;
    void recreatePluginWindowContentAsync (tracktion_engine::Plugin&) override;

    /** Shows the message in a bubble beside the component under the mouse, or
        nothing when the mouse is over none of the program's components. */
    void showInfoMessage (const juce::String& message) override;
};

} // namespace Brevane

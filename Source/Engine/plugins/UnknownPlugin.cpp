/*
 * Answers for name and type from the state alone, and restores by copying whatever the other state
 * holds.
 */
#include "UnknownPlugin.h"
#include "Engine/core/IDs.h"

namespace tracktion_engine
{

UnknownPlugin::UnknownPlugin (PluginCreationInfo info) : Plugin (info) {}
UnknownPlugin::~UnknownPlugin() = default;

juce::String UnknownPlugin::getName() const
{
    auto type = state[IDs::type].toString();
    return type.isNotEmpty() ? type : juce::String ("Unknown");
}

juce::String UnknownPlugin::getPluginType()
{
    return state[IDs::type].toString();
}

void UnknownPlugin::restorePluginStateFromValueTree (const juce::ValueTree& v)
{
    auto* um = getUndoManager();

    for (int i = 0; i < v.getNumProperties(); ++i)
    {
        auto name = v.getPropertyName (i);

        // Type and id stay this plugin's own; a property missing from v keeps its present value.
        if (name != IDs::type && name != IDs::id)
            state.setProperty (name, v.getProperty (name), um);
    }

    state.removeAllChildren (um);

    // A tree node can have only one parent, so v's children are copied.
    for (auto child : v)
        state.appendChild (child.createCopy(), um);
}

} // namespace tracktion_engine

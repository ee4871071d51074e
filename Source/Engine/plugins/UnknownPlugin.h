#pragma once

#include "Plugin.h"

namespace tracktion_engine
{

/** Stands in for a PLUGIN state of a type this program can't make (a newer or
    foreign file, an effect not built in here): the state is kept exactly as it
    is, so saving gives it back, and audio passes through untouched. */
class UnknownPlugin  : public Plugin
{
public:
    explicit UnknownPlugin (PluginCreationInfo);
    ~UnknownPlugin() override;

    juce::String getName() const override;
    juce::String getPluginType() override;

    /** Copies the other state's properties and children, so nothing the type needs is lost. */
    void restorePluginStateFromValueTree (const juce::ValueTree&) override;

    JUCE_DECLARE_NON_COPYABLE (UnknownPlugin)
};

} // namespace tracktion_engine

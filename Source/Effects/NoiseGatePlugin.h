#pragma once

#include "Engine/tracktion_engine.h"

/** The built-in noise gate. For now it keeps its settings and passes audio
    through unchanged; the gate itself comes with the effect rack. */
class NoiseGatePlugin  : public tracktion_engine::Plugin
{
public:
    explicit NoiseGatePlugin (tracktion_engine::PluginCreationInfo);
    ~NoiseGatePlugin() override;

    static constexpr const char* xmlTypeName = "noisegate";

    juce::String getName() const override           { return "Noise Gate"; }
    juce::String getPluginType() override           { return xmlTypeName; }

    JUCE_DECLARE_NON_COPYABLE (NoiseGatePlugin)
};

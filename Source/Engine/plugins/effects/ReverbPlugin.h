#pragma once

#include "EffectHelpers.h"

namespace tracktion_engine
{

/** Reverb (type "reverb"). "roomSize", "damping" and "width" run from 0 to 1;
    "wetLevel" (0 … 1/3) and "dryLevel" (0 … 1/2) are linear gains whose tops
    are unity gain. Defaults: room 0.3, damping 0.5, wet 1/3, dry 1/2, width 1. */
class ReverbPlugin  : public Plugin
{
public:
    explicit ReverbPlugin (PluginCreationInfo);
    ~ReverbPlugin() override;

    static constexpr const char* xmlTypeName = "reverb";

    juce::String getName() const override                   { return TRANS("Reverb"); }
    juce::String getPluginType() override                   { return xmlTypeName; }
    juce::String getShortName (int) override                { return TRANS("Rev"); }

    void initialise (const PluginInitialisationInfo&) override;
    void reset() override;
    void applyToBuffer (const PluginRenderContext&) override;

    juce::CachedValue<float> roomSizeValue, dampingValue, wetValue, dryValue, widthValue;
    AutomatableParameter::Ptr roomSize, damping, wetLevel, dryLevel, width;

private:
    juce::dsp::Reverb reverb;

    void updateParameters();

    JUCE_DECLARE_NON_COPYABLE (ReverbPlugin)
};

} // namespace tracktion_engine

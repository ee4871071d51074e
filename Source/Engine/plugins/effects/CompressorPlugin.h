#pragma once

#include "EffectHelpers.h"

namespace tracktion_engine
{

/** Compressor/limiter (type "compressor").

    "threshold" is a linear gain (0.01 … 1, default -6 dB), "ratio" the reciprocal
    of the compression ratio (0 … 0.95, 0 = limiting, default 0.5 = 2:1), "attack"
    and "release" in milliseconds, "outputDb" a make-up gain in decibels. */
class CompressorPlugin  : public Plugin
{
public:
    explicit CompressorPlugin (PluginCreationInfo);
    ~CompressorPlugin() override;

    static constexpr const char* xmlTypeName = "compressor";

    juce::String getName() const override                   { return TRANS("Compressor/Limiter"); }
    juce::String getPluginType() override                   { return xmlTypeName; }
    juce::String getShortName (int) override                { return TRANS("Comp"); }

    void initialise (const PluginInitialisationInfo&) override;
    void reset() override;
    void applyToBuffer (const PluginRenderContext&) override;

    juce::CachedValue<float> thresholdValue, ratioValue, attackValue, releaseValue, outputValue;
    AutomatableParameter::Ptr thresholdGain, ratio, attackMs, releaseMs, outputDb;

private:
    juce::dsp::Compressor<float> compressor;
    juce::dsp::Gain<float> makeUp;
    int maxBlockSize = 512;

    void updateProcessors();

    JUCE_DECLARE_NON_COPYABLE (CompressorPlugin)
};

} // namespace tracktion_engine

#pragma once

#include "EffectHelpers.h"

namespace tracktion_engine
{

/** Echo (type "delay"): the output is (1 - mix) × input + mix × the delay line,
    and the line takes the input plus its own output at the feedback gain.
    "feedback" in dB (-30 … 0, default -6), "length" a whole number of
    milliseconds kept in the state only (1 … 1000, default 150), "mix" 0 … 1
    (default 0.3). */
class DelayPlugin  : public Plugin
{
public:
    explicit DelayPlugin (PluginCreationInfo);
    ~DelayPlugin() override;

    static constexpr const char* xmlTypeName = "delay";
    static constexpr int maxLengthMs = 1000;

    juce::String getName() const override                   { return TRANS("Delay"); }
    juce::String getPluginType() override                   { return xmlTypeName; }
    juce::String getShortName (int) override                { return TRANS("Dly"); }

    void initialise (const PluginInitialisationInfo&) override;
    void reset() override;
    void applyToBuffer (const PluginRenderContext&) override;
    void restorePluginStateFromValueTree (const juce::ValueTree&) override;

    juce::CachedValue<float> feedbackValue, mixValue;
    juce::CachedValue<int> lengthMs;
    AutomatableParameter::Ptr feedbackDb, mixProportion;

protected:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

private:
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None> delayLine;
    std::atomic<int> lengthCopy { 150 };
    double sampleRate = 44100.0;

    void refreshLength();

    JUCE_DECLARE_NON_COPYABLE (DelayPlugin)
};

} // namespace tracktion_engine

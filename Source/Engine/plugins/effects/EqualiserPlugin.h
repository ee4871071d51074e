#pragma once

#include "EffectHelpers.h"

namespace tracktion_engine
{

/** Four-band equaliser (type "4bandEq"): a low shelf, two peaking bands and a
    high shelf, each with a frequency (20 … 20000 Hz), a gain (-20 … 20 dB) and
    a Q (0.1 … 4). Defaults: 80 Hz, 3000 Hz, 5000 Hz and 17000 Hz, 0 dB, Q 0.5. */
class EqualiserPlugin  : public Plugin
{
public:
    explicit EqualiserPlugin (PluginCreationInfo);
    ~EqualiserPlugin() override;

    static constexpr const char* xmlTypeName = "4bandEq";
    static constexpr int numBands = 4;

    juce::String getName() const override                   { return TRANS("4-Band Equaliser"); }
    juce::String getPluginType() override                   { return xmlTypeName; }
    juce::String getShortName (int) override                { return TRANS("EQ"); }

    void initialise (const PluginInitialisationInfo&) override;
    void reset() override;
    void applyToBuffer (const PluginRenderContext&) override;

    juce::CachedValue<float> loFreqValue, loGainValue, loQValue,
                             midFreq1Value, midGain1Value, midQ1Value,
                             midFreq2Value, midGain2Value, midQ2Value,
                             hiFreqValue, hiGainValue, hiQValue;

    AutomatableParameter::Ptr loFreq, loGain, loQ,
                              midFreq1, midGain1, midQ1,
                              midFreq2, midGain2, midQ2,
                              hiFreq, hiGain, hiQ;

private:
    using Filter = juce::dsp::IIR::Filter<float>;

    std::array<std::array<Filter, EffectHelpers::maxChannels>, numBands> filters;
    std::array<std::array<float, 3>, numBands> lastSettings {};
    double sampleRate = 44100.0;

    void updateCoefficients (bool force);

    JUCE_DECLARE_NON_COPYABLE (EqualiserPlugin)
};

} // namespace tracktion_engine

#pragma once

#include "EffectHelpers.h"

namespace tracktion_engine
{

/** Low- or high-pass filter (type "lowpass"): a second-order Butterworth at
    "frequency" (10 … 22000 Hz, default 100; held below the Nyquist frequency),
    "mode" "lowpass" (the default) or "highpass", read ignoring case; any other
    text filters as a low-pass. */
class LowPassPlugin  : public Plugin
{
public:
    explicit LowPassPlugin (PluginCreationInfo);
    ~LowPassPlugin() override;

    static constexpr const char* xmlTypeName = "lowpass";

    juce::String getName() const override                   { return TRANS("Low/High-Pass Filter"); }
    juce::String getPluginType() override                   { return xmlTypeName; }
    juce::String getShortName (int) override                { return isLowPass() ? TRANS("LPF") : TRANS("HPF"); }

    void initialise (const PluginInitialisationInfo&) override;
    void reset() override;
    void applyToBuffer (const PluginRenderContext&) override;
    void restorePluginStateFromValueTree (const juce::ValueTree&) override;

    bool isLowPass() const noexcept                         { return ! highPass.load (std::memory_order_relaxed); }

    juce::CachedValue<float> frequencyValue;
    juce::CachedValue<juce::String> mode;
    AutomatableParameter::Ptr frequency;

protected:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

private:
    std::array<juce::dsp::IIR::Filter<float>, EffectHelpers::maxChannels> filters;
    std::atomic<bool> highPass { false };
    double sampleRate = 44100.0;
    float frequencySet = -1.0f;
    bool highPassSet = false;

    void refreshMode();
    void updateCoefficients (bool force);

    JUCE_DECLARE_NON_COPYABLE (LowPassPlugin)
};

} // namespace tracktion_engine

/*
 * Runs each channel in place through one second-order low- or high-pass filter. The cutoff is an
 * automatable parameter; the mode is text in the state, which refreshMode reduces to an atomic
 * flag, so the audio thread never touches the string. For each block, updateCoefficients compares
 * both with the settings last used and redesigns the filters only if one differs, or if initialise
 * forces it.
 */
#include "LowPassPlugin.h"

namespace tracktion_engine
{

LowPassPlugin::LowPassPlugin (PluginCreationInfo info)
    : Plugin (info)
{
    frequency = addParam ("frequency", TRANS("Frequency"), { 10.0f, 22000.0f },
                          [] (float v) { return juce::String (juce::roundToInt (v)) + " Hz"; });
    frequencyValue.referTo (state, "frequency", getUndoManager(), 100.0f);
    frequency->attachToCurrentValue (frequencyValue);
    mode.referTo (state, "mode", getUndoManager(), "lowpass");

    refreshMode();
    LowPassPlugin::initialise ({});
}

LowPassPlugin::~LowPassPlugin()
{
    notifyListenersOfDeletion();
    frequency->detachFromCurrentValue();
}

void LowPassPlugin::refreshMode()
{
    highPass.store (state.getProperty (mode.getPropertyID(), mode.getDefault()).toString().equalsIgnoreCase ("highpass"),
                    std::memory_order_relaxed);
}

void LowPassPlugin::initialise (const PluginInitialisationInfo& info)
{
    sampleRate = info.sampleRate > 0.0 ? info.sampleRate : 44100.0;
    updateCoefficients (true);
    reset();
}

void LowPassPlugin::reset()
{
    for (auto& f : filters)
        f.reset();
}

void LowPassPlugin::updateCoefficients (bool force)
{
    using Coefficients = juce::dsp::IIR::ArrayCoefficients<float>;
    // At 44100 Hz the upper limit is 21609 Hz, so the top of the parameter's range is cut
    // slightly.
    const auto hz = juce::jlimit (10.0f, juce::jmin (22000.0f, (float) (sampleRate * 0.49)), frequency->getCurrentValue());
    const bool high = ! isLowPass();

    // The sample rate isn't part of this comparison, so initialise has to pass force after setting
    // it.
    if (! force && hz == frequencySet && high == highPassSet)
        return;

    frequencySet = hz;
    highPassSet = high;

    EffectHelpers::setCoefficients (filters, high ? Coefficients::makeHighPass (sampleRate, hz)
                                                  : Coefficients::makeLowPass (sampleRate, hz));
}

void LowPassPlugin::applyToBuffer (const PluginRenderContext& rc)
{
    auto block = EffectHelpers::getBlock (rc);

    if (block.getNumSamples() == 0)
        return;

    updateCoefficients (false);

    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        auto* samples = block.getChannelPointer (ch);
        auto& f = filters[ch];

        for (size_t i = 0; i < block.getNumSamples(); ++i)
            samples[i] = f.processSample (samples[i]);
    }
}

void LowPassPlugin::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& id)
{
    // Changes in child trees are reported here too, hence the check on v. The new flag takes
    // effect at the next block.
    if (v == state && id == mode.getPropertyID())
        refreshMode();

    Plugin::valueTreePropertyChanged (v, id);
}

void LowPassPlugin::restorePluginStateFromValueTree (const juce::ValueTree& v)
{
    // The mode has no parameter attached, so it is restored here; a tree without it goes back to
    // "lowpass".
    EffectHelpers::restoreValue (mode, v);
    Plugin::restorePluginStateFromValueTree (v);
}

} // namespace tracktion_engine

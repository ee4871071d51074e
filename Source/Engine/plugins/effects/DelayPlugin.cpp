/*
 * Runs each channel through its own feedback delay and blends the result with the input in place.
 * Feedback and mix are automatable parameters read once per block; the length lives in the state,
 * and refreshLength turns it into a range-checked atomic copy for applyToBuffer. The line is sized
 * for the longest length in initialise, so a new length needs no allocation.
 */
#include "DelayPlugin.h"

namespace tracktion_engine
{

DelayPlugin::DelayPlugin (PluginCreationInfo info)
    : Plugin (info)
{
    auto* um = getUndoManager();

    feedbackDb = addParam ("feedback", TRANS("Feedback"), { -30.0f, 0.0f },
                           [] (float v) { return juce::String (v, 2) + " dB"; });
    mixProportion = addParam ("mix", TRANS("Mix"), { 0.0f, 1.0f },
                              [] (float v) { return juce::String (juce::roundToInt (v * 100.0f)) + " %"; });

    feedbackValue.referTo (state, "feedback", um, -6.0f);
    mixValue.referTo (state, "mix", um, 0.3f);
    lengthMs.referTo (state, "length", um, 150);

    feedbackDb->attachToCurrentValue (feedbackValue);
    mixProportion->attachToCurrentValue (mixValue);

    refreshLength();
    DelayPlugin::initialise ({});
}

DelayPlugin::~DelayPlugin()
{
    notifyListenersOfDeletion();

    for (auto* p : getAutomatableParameters())
        p->detachFromCurrentValue();
}

void DelayPlugin::refreshLength()
{
    // Reading the property directly doesn't depend on whether lengthMs has taken in a change yet.
    // The inner clamp keeps the rounded number within an int: 1e12 becomes 1000000 and then 1000.
    // A stored 0 gives 1 ms.
    auto v = static_cast<double> (state.getProperty (lengthMs.getPropertyID(), lengthMs.getDefault()));
    lengthCopy.store (std::isfinite (v) ? juce::jlimit (1, maxLengthMs, (int) std::lround (juce::jlimit (-1.0e6, 1.0e6, v)))
                                        : lengthMs.getDefault(),
                      std::memory_order_relaxed);
}

void DelayPlugin::initialise (const PluginInitialisationInfo& info)
{
    sampleRate = info.sampleRate > 0.0 ? info.sampleRate : 44100.0;
    delayLine.setMaximumDelayInSamples ((int) std::ceil (sampleRate * maxLengthMs / 1000.0) + 1);
    delayLine.prepare ({ sampleRate, (juce::uint32) juce::jmax (1, info.blockSizeSamples),
                         (juce::uint32) EffectHelpers::maxChannels });
    reset();
}

void DelayPlugin::reset()
{
    delayLine.reset();
}

void DelayPlugin::applyToBuffer (const PluginRenderContext& rc)
{
    auto block = EffectHelpers::getBlock (rc);

    if (block.getNumSamples() == 0)
        return;

    // This line doesn't interpolate, so the delay is rounded to whole samples: 150 ms at 44100 Hz
    // is 6615.
    const auto delaySamples = (float) std::round (lengthCopy.load (std::memory_order_relaxed) * sampleRate / 1000.0);
    const auto feedback = juce::Decibels::decibelsToGain (juce::jlimit (-30.0f, 0.0f, feedbackDb->getCurrentValue()));
    const auto mix = juce::jlimit (0.0f, 1.0f, mixProportion->getCurrentValue());

    delayLine.setDelay (delaySamples);

    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        auto* samples = block.getChannelPointer (ch);

        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            const auto in = samples[i];
            // The pop comes first because the pushed sample contains its result. Each call moves
            // the channel's position on, so both must run exactly once per sample. At -6 dB
            // feedback and a mix of 0.3, a lone 1.0 comes out as 0.7, followed by echoes of 0.3
            // and about 0.15.
            const auto delayed = delayLine.popSample ((int) ch);
            delayLine.pushSample ((int) ch, in + delayed * feedback);
            samples[i] = in * (1.0f - mix) + delayed * mix;
        }
    }
}

void DelayPlugin::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& id)
{
    if (v == state && id == lengthMs.getPropertyID())
        refreshLength();

    Plugin::valueTreePropertyChanged (v, id);
}

void DelayPlugin::restorePluginStateFromValueTree (const juce::ValueTree& v)
{
    // No parameter is attached to the length, so it is restored here; a tree without it brings
    // back the default.
    EffectHelpers::restoreValue (lengthMs, v);
    Plugin::restorePluginStateFromValueTree (v);
}

} // namespace tracktion_engine

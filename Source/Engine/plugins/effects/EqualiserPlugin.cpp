/*
 * Filters each channel in place through four second-order sections in series. A table in the
 * constructor creates the twelve parameters and binds each to its value in the state; initialise
 * is called after that because it reads them all. For each block, applyToBuffer first has
 * updateCoefficients redesign the bands whose settings changed, then runs the samples through
 * filters that keep a separate history for each band and channel.
 */
#include "EqualiserPlugin.h"

namespace tracktion_engine
{

namespace
{
    juce::String hertzText (float v)    { return juce::String (juce::roundToInt (v)) + " Hz"; }
    juce::String gainText (float v)     { return juce::String (v, 2) + " dB"; }
    juce::String qText (float v)        { return juce::String (v, 2); }
}

EqualiserPlugin::EqualiserPlugin (PluginCreationInfo info)
    : Plugin (info)
{
    auto* um = getUndoManager();
    const juce::NormalisableRange<float> freqRange (20.0f, 20000.0f), gainRange (-20.0f, 20.0f), qRange (0.1f, 4.0f);

    // One row describes one parameter. The value and param fields refer to members of the plugin,
    // so the loop below fills in those members; kind picks the range and the text function.
    struct Band
    {
        const char* id;
        const char* name;
        juce::CachedValue<float>& value;
        AutomatableParameter::Ptr& param;
        float defaultValue;
        int kind;  // 0 frequency, 1 gain, 2 Q
    };

    Band bands[] =
    {
        { "loFreq",   "Low-shelf freq",   loFreqValue,   loFreq,   80.0f,    0 },
        { "loGain",   "Low-shelf gain",   loGainValue,   loGain,   0.0f,     1 },
        { "loQ",      "Low-shelf Q",      loQValue,      loQ,      0.5f,     2 },
        { "midFreq1", "Mid freq 1",       midFreq1Value, midFreq1, 3000.0f,  0 },
        { "midGain1", "Mid gain 1",       midGain1Value, midGain1, 0.0f,     1 },
        { "midQ1",    "Mid Q 1",          midQ1Value,    midQ1,    0.5f,     2 },
        { "midFreq2", "Mid freq 2",       midFreq2Value, midFreq2, 5000.0f,  0 },
        { "midGain2", "Mid gain 2",       midGain2Value, midGain2, 0.0f,     1 },
        { "midQ2",    "Mid Q 2",          midQ2Value,    midQ2,    0.5f,     2 },
        { "hiFreq",   "High-shelf freq",  hiFreqValue,   hiFreq,   17000.0f, 0 },
        { "hiGain",   "High-shelf gain",  hiGainValue,   hiGain,   0.0f,     1 },
        { "hiQ",      "High-shelf Q",     hiQValue,      hiQ,      0.5f,     2 },
    };

    for (auto& b : bands)
    {
        b.param = addParam (b.id, juce::translate (b.name),
                            b.kind == 0 ? freqRange : (b.kind == 1 ? gainRange : qRange),
                            b.kind == 0 ? hertzText : (b.kind == 1 ? gainText : qText));
        // The value has to refer to the state before the parameter is attached to it.
        b.value.referTo (state, b.id, um, b.defaultValue);
        b.param->attachToCurrentValue (b.value);
    }

    EqualiserPlugin::initialise ({});
}

EqualiserPlugin::~EqualiserPlugin()
{
    // Listeners are told first, while the members of this class still exist and the parameters are
    // still attached.
    notifyListenersOfDeletion();

    for (auto* p : getAutomatableParameters())
        p->detachFromCurrentValue();
}

void EqualiserPlugin::initialise (const PluginInitialisationInfo& info)
{
    sampleRate = info.sampleRate > 0.0 ? info.sampleRate : 44100.0;
    // Forced because the coefficients also depend on the sample rate, which lastSettings doesn't
    // hold. The reset has to follow: it fits each filter's memory to the second-order
    // coefficients, which would otherwise happen in the first processSample call on the audio
    // thread.
    updateCoefficients (true);
    reset();
}

void EqualiserPlugin::reset()
{
    for (auto& band : filters)
        for (auto& f : band)
            f.reset();
}

void EqualiserPlugin::updateCoefficients (bool force)
{
    using Coefficients = juce::dsp::IIR::ArrayCoefficients<float>;
    const AutomatableParameter* params[numBands][3] = { { loFreq.get(),   loGain.get(),   loQ.get() },
                                                        { midFreq1.get(), midGain1.get(), midQ1.get() },
                                                        { midFreq2.get(), midGain2.get(), midQ2.get() },
                                                        { hiFreq.get(),   hiGain.get(),   hiQ.get() } };
    // Keeps every band's frequency below half the sample rate. At 44100 Hz this limit is 21609, so
    // the 20000 cap applies first; at 22050 Hz it is about 10804, and a high shelf set to 17000 Hz
    // is designed there instead.
    const auto nyquistLimit = (float) (sampleRate * 0.49);

    for (int b = 0; b < numBands; ++b)
    {
        std::array<float, 3> settings { juce::jlimit (20.0f, juce::jmin (20000.0f, nyquistLimit), params[b][0]->getCurrentValue()),
                                        juce::jlimit (-20.0f, 20.0f, params[b][1]->getCurrentValue()),
                                        juce::jlimit (0.1f, 4.0f, params[b][2]->getCurrentValue()) };

        if (! force && settings == lastSettings[(size_t) b])
            continue;

        lastSettings[(size_t) b] = settings;
        // The filter designs take a linear gain: 6 dB becomes about 2, while 0 dB becomes 1, at
        // which the band leaves the signal unchanged.
        auto gain = juce::Decibels::decibelsToGain (settings[1]);

        // Array coefficients are computed on the stack, so a change of setting allocates nothing.
        EffectHelpers::setCoefficients (filters[(size_t) b],
                                        b == 0 ? Coefficients::makeLowShelf (sampleRate, settings[0], settings[2], gain)
                                        : b == numBands - 1 ? Coefficients::makeHighShelf (sampleRate, settings[0], settings[2], gain)
                                        : Coefficients::makePeakFilter (sampleRate, settings[0], settings[2], gain));
    }
}

void EqualiserPlugin::applyToBuffer (const PluginRenderContext& rc)
{
    auto block = EffectHelpers::getBlock (rc);

    if (block.getNumSamples() == 0)
        return;

    updateCoefficients (false);

    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        auto* samples = block.getChannelPointer (ch);

        for (auto& band : filters)
        {
            // The index stays inside the array because getBlock passes on at most maxChannels
            // channels. Each band works on the output of the one before it.
            auto& f = band[ch];

            for (size_t i = 0; i < block.getNumSamples(); ++i)
                samples[i] = f.processSample (samples[i]);
        }
    }
}

} // namespace tracktion_engine

/*
 * Silences or attenuates a signal while its level stays below a threshold. A change in the
 * plugin's state passes through valueTreePropertyChanged and applyPropertyToProcessor to a
 * processor setter, which turns seconds or decibels into per-sample factors held in atomics.
 * applyToBuffer then runs each block in place with those factors. The times are also kept in
 * seconds, because setSampleRate has to derive the factors again for a new rate. Envelope, gain,
 * step and gate state carry over from block to block, so a stream's blocks must be processed in
 * order.
 */
#include "NoiseGatePlugin.h"

namespace
{
    constexpr float twoPi = 6.2831855f;
    // Two levels keep the gate from chattering: at -40 dB (linear 0.01) it opens above 0.011 and
    // closes below 0.009, and in between it keeps its state.
    constexpr float openFactor = 1.1f, closeFactor = 0.9f;
    // Size of the pointer array on applyToBuffer's stack. Channels beyond it stay as they were and
    // don't count in the level.
    constexpr int maxChannels = 64;

    namespace ID
    {
        const juce::Identifier rectattack ("rectattack"), rectrelease ("rectrelease"),
                               gateattack ("gateattack"), gaterelease ("gaterelease"),
                               threshold ("threshold"), expandermode ("expandermode");
    }

    constexpr float defaultRectAttack = 0.0003f, defaultRectRelease = 0.1f;
    constexpr float defaultGateAttack = 0.005f, defaultGateRelease = 0.1f;
    constexpr float defaultThresholdDb = -40.0f;

    juce::String timeToText (float seconds)
    {
        return juce::String::formatted ("%.1f ms", (double) (seconds * 1000.0f));
    }

    // Only the leading number is read, so "5.0 ms" gives 0.005 s and text without a number gives
    // 0.
    float textToTime (const juce::String& text)
    {
        return static_cast<float> (text.getDoubleValue()) * 0.001f;
    }

    juce::String decibelsToText (float db)
    {
        return juce::String::formatted ("%.2f dB", (double) db);
    }

    float textToDecibels (const juce::String& text)
    {
        return static_cast<float> (text.getDoubleValue());
    }

    float limitTime (float seconds) noexcept
    {
        return juce::jlimit (NoiseGateProcessor::minTime, NoiseGateProcessor::maxTime, seconds);
    }

    // process multiplies this by twoPi, which leaves 1 / samples. An attack of 0.0003 s at 44100
    // Hz is 13.23 samples, so the corner is about 0.012 and the final factor about 0.076. The
    // lower limit of one sample keeps that factor at or below 1; above it the envelope would
    // overshoot its input.
    float cornerFor (float seconds, float sampleRate) noexcept
    {
        return 1.0f / (twoPi * std::max (1.0f, seconds * sampleRate));
    }

    // Time constant in samples: 0.005 s at 44100 Hz gives 220.5. It is at least 1, so the step 1 /
    // length can't exceed 1.
    float lengthFor (float seconds, float sampleRate) noexcept
    {
        auto samples = seconds * sampleRate;
        return samples > 1.0f ? samples : 1.0f;
    }
}

//==============================================================================
NoiseGateProcessor::NoiseGateProcessor()
{
    // A corner of 0, the fields' initial value, would freeze the envelope, so the factors are
    // derived at once from the initial times and rate.
    updateCorners();
    updateGateLengths();
}

void NoiseGateProcessor::updateCorners() noexcept
{
    auto rate = sampleRate.load (std::memory_order_relaxed);
    attackCorner.store (cornerFor (rectAttackTime.load (std::memory_order_relaxed), rate), std::memory_order_relaxed);
    releaseCorner.store (cornerFor (rectReleaseTime.load (std::memory_order_relaxed), rate), std::memory_order_relaxed);
}

void NoiseGateProcessor::updateGateLengths() noexcept
{
    auto rate = sampleRate.load (std::memory_order_relaxed);
    gateAttackLength.store (lengthFor (gateAttackTime.load (std::memory_order_relaxed), rate), std::memory_order_relaxed);
    gateReleaseLength.store (lengthFor (gateReleaseTime.load (std::memory_order_relaxed), rate), std::memory_order_relaxed);
}

// Stores the seconds for a later updateCorners and the corner for the next block, so a change
// needs no new sample rate to take effect.
void NoiseGateProcessor::setRectifierAttack (float seconds) noexcept
{
    // NaN must be caught here, since it fails both comparisons in jlimit and would pass through
    // unclamped.
    if (! std::isfinite (seconds))
        return;

    rectAttackTime.store (limitTime (seconds), std::memory_order_relaxed);
    attackCorner.store (cornerFor (limitTime (seconds), getSampleRate()), std::memory_order_relaxed);
}

void NoiseGateProcessor::setRectifierRelease (float seconds) noexcept
{
    if (! std::isfinite (seconds))
        return;

    rectReleaseTime.store (limitTime (seconds), std::memory_order_relaxed);
    releaseCorner.store (cornerFor (limitTime (seconds), getSampleRate()), std::memory_order_relaxed);
}

// process turns the length into a step only when the gate changes state, so a fade already running
// keeps its speed and the new time counts from the next opening. The release time likewise waits
// for the next closing.
void NoiseGateProcessor::setGateAttack (float seconds) noexcept
{
    if (! std::isfinite (seconds))
        return;

    gateAttackTime.store (limitTime (seconds), std::memory_order_relaxed);
    gateAttackLength.store (lengthFor (limitTime (seconds), getSampleRate()), std::memory_order_relaxed);
}

void NoiseGateProcessor::setGateRelease (float seconds) noexcept
{
    if (! std::isfinite (seconds))
        return;

    gateReleaseTime.store (limitTime (seconds), std::memory_order_relaxed);
    gateReleaseLength.store (lengthFor (limitTime (seconds), getSampleRate()), std::memory_order_relaxed);
}

void NoiseGateProcessor::setThresholdDb (float decibels) noexcept
{
    if (! std::isfinite (decibels))
        return;

    // Decibels to linear gain: -40 * 0.05 = -2, and 10 to the power -2 is 0.01. The lowest
    // setting, -90 dB, still gives about 0.00003, so process can divide by the threshold.
    threshold.store (std::pow (10.0f, juce::jlimit (minThresholdDb, maxThresholdDb, decibels) * 0.05f),
                     std::memory_order_relaxed);
}

// Expander mode leaves gain and gate state untouched, so without the close a return to gate mode
// would resume from the gain of long ago.
void NoiseGateProcessor::setExpanderMode (bool shouldExpand) noexcept
{
    expanderMode.store (shouldExpand, std::memory_order_relaxed);
    close();
}

void NoiseGateProcessor::setSampleRate (float newRate) noexcept
{
    // A zero, negative or non-finite rate is dropped whole: the previous rate and factors stay and
    // the gate isn't closed.
    if (! (newRate > 0.0f) || ! std::isfinite (newRate))
        return;

    // The rate has to be stored first, because both updates read it back.
    sampleRate.store (newRate, std::memory_order_relaxed);
    updateCorners();
    updateGateLengths();
    envelope.store (0.0f, std::memory_order_relaxed);
    close();
}

void NoiseGateProcessor::close() noexcept
{
    gateState.store (0.0f, std::memory_order_relaxed);
    gain.store (0.0f, std::memory_order_relaxed);
    // Raised last and with release order: a block that takes the request with acquire also sees
    // what was stored before it, such as the factors of a new sample rate.
    closeRequested.store (true, std::memory_order_release);
}

// Raises no close request, so it must not run alongside process, which would write its old values
// back at the end of the block.
void NoiseGateProcessor::reset() noexcept
{
    envelope.store (0.0f, std::memory_order_relaxed);
    gateState.store (0.0f, std::memory_order_relaxed);
    gain.store (0.0f, std::memory_order_relaxed);
}

void NoiseGateProcessor::process (const float* const* inputs, float* const* outputs,
                                  int numChannels, int numSamples) noexcept
{
    const bool expand = expanderMode.load (std::memory_order_relaxed);

    // The block works on local copies and writes its state back once at the end.
    if (closeRequested.exchange (false, std::memory_order_acquire))
    {
        // Zeroed again although close did so already: a block that was just ending may have stored
        // its own gain after that.
        gateState.store (0.0f, std::memory_order_relaxed);
        gain.store (0.0f, std::memory_order_relaxed);
    }

    float env = envelope.load (std::memory_order_relaxed);
    float g = gain.load (std::memory_order_relaxed);
    float step = gainStep.load (std::memory_order_relaxed);
    float state = gateState.load (std::memory_order_relaxed);

    const float attack = attackCorner.load (std::memory_order_relaxed);
    const float release = releaseCorner.load (std::memory_order_relaxed);
    const float attackLength = gateAttackLength.load (std::memory_order_relaxed);
    const float releaseLength = gateReleaseLength.load (std::memory_order_relaxed);
    const float thresh = threshold.load (std::memory_order_relaxed);
    const float openLevel = thresh * openFactor, closeLevel = thresh * closeFactor;
    const float inverseThreshold = 1.0f / thresh;

    for (int i = 0; i < numSamples; ++i)
    {
        float sum = 0.0f;

        // All channels are read before the loop below writes any of them, which in-place
        // processing depends on.
        for (int ch = 0; ch < numChannels; ++ch)
            sum += inputs[ch][i];

        const float x = std::abs (sum);
        // A rising level uses the attack, a falling one the release. With a factor of 0.076 the
        // envelope covers 7.6 % of its distance to the input in each sample.
        const float c = twoPi * (x >= env ? attack : release);
        env = env + (x - env) * c;

        float sampleGain;

        if (expand)
        {
            // With an envelope of 0.005 and a threshold of 0.01, r is 0.5 and the gain 0.125. At r
            // = 1 the cube is 1 as well, so the gain doesn't jump at the threshold.
            const float r = env * inverseThreshold;
            sampleGain = r >= 1.0f ? 1.0f : r * r * r;
        }
        else
        {
            // The state is either 0 or 1, so each branch runs once per crossing and the step is
            // set only there.
            if (state < 1.0f && env > openLevel)
            {
                state = 1.0f;
                step = 1.0f / attackLength;
            }
            else if (state >= 1.0f && env < closeLevel)
            {
                state = 0.0f;
                step = 1.0f / releaseLength;
            }

            // Covers about 63 % of the way to the new state within one attack or release length,
            // then ever smaller parts of the rest.
            g = g + (state - g) * step;
            sampleGain = g;
        }

        for (int ch = 0; ch < numChannels; ++ch)
            outputs[ch][i] = sampleGain * inputs[ch][i];
    }

    envelope.store (env, std::memory_order_relaxed);

    // A close requested during the block wins over what the block would write back.
    if (! closeRequested.load (std::memory_order_acquire))
    {
        gain.store (g, std::memory_order_relaxed);
        gateState.store (state, std::memory_order_relaxed);
    }

    // A fade may last longer than a block, and the next block has no other source for its speed.
    gainStep.store (step, std::memory_order_relaxed);
}

//==============================================================================
NoiseGatePlugin::NoiseGatePlugin (tracktion_engine::PluginCreationInfo info)
    : tracktion_engine::Plugin (info)
{
    const juce::NormalisableRange<float> timeRange (NoiseGateProcessor::minTime, NoiseGateProcessor::maxTime);
    const juce::NormalisableRange<float> thresholdRange (NoiseGateProcessor::minThresholdDb, NoiseGateProcessor::maxThresholdDb);

    rectAttackParam  = addParam (ID::rectattack.toString(),  juce::translate ("Rectifier Attack Time"),  timeRange, timeToText, textToTime);
    rectReleaseParam = addParam (ID::rectrelease.toString(), juce::translate ("Rectifier Release Time"), timeRange, timeToText, textToTime);
    gateAttackParam  = addParam (ID::gateattack.toString(),  juce::translate ("Gate Attack Time"),       timeRange, timeToText, textToTime);
    gateReleaseParam = addParam (ID::gaterelease.toString(), juce::translate ("Gate Release Time"),      timeRange, timeToText, textToTime);
    thresholdParam   = addParam (ID::threshold.toString(),   juce::translate ("Threshold"),              thresholdRange, decibelsToText, textToDecibels);

    auto* um = getUndoManager();

    // Each value is bound to the state before its parameter is attached, since the parameter takes
    // its current value from it.
    rectAttack.referTo (state, ID::rectattack, um, defaultRectAttack);
    rectAttackParam->attachToCurrentValue (rectAttack);
    rectRelease.referTo (state, ID::rectrelease, um, defaultRectRelease);
    rectReleaseParam->attachToCurrentValue (rectRelease);
    gateAttack.referTo (state, ID::gateattack, um, defaultGateAttack);
    gateAttackParam->attachToCurrentValue (gateAttack);
    gateRelease.referTo (state, ID::gaterelease, um, defaultGateRelease);
    gateReleaseParam->attachToCurrentValue (gateRelease);
    thresholdDb.referTo (state, ID::threshold, um, defaultThresholdDb);
    thresholdParam->attachToCurrentValue (thresholdDb);
    // The mode has no parameter, so it can't be automated and reaches the processor only through
    // the state.
    expanderMode.referTo (state, ID::expandermode, um, false);

    processor = std::make_unique<NoiseGateProcessor>();

    // Binding the values changes no property and so triggers no callback; the loaded or default
    // settings have to be pushed once by hand. The processor's own initial times differ, for
    // example 0.001 s instead of 0.0003 s for the rectifier attack.
    for (auto* id : { &ID::rectattack, &ID::rectrelease, &ID::gateattack, &ID::gaterelease, &ID::threshold, &ID::expandermode })
        applyPropertyToProcessor (*id);
}

NoiseGatePlugin::~NoiseGatePlugin()
{
    notifyListenersOfDeletion();

    // Parameters are reference-counted and may outlive the plugin, while the cached values they
    // point to are its members.
    for (auto* p : { rectAttackParam.get(), rectReleaseParam.get(), gateAttackParam.get(), gateReleaseParam.get(), thresholdParam.get() })
        p->detachFromCurrentValue();

    processor.reset();
}

juce::String NoiseGatePlugin::getSelectableDescription()   { return juce::translate ("NoiseGate Plugin"); }
juce::String NoiseGatePlugin::getShortName (int)            { return juce::translate ("NG"); }
juce::String NoiseGatePlugin::getName() const               { return juce::translate ("NoiseGate"); }

//==============================================================================
void NoiseGatePlugin::initialise (const tracktion_engine::PluginInitialisationInfo& info)
{
    processor->setSampleRate (static_cast<float> (info.sampleRate));
}

void NoiseGatePlugin::reset()
{
    processor->reset();
}

void NoiseGatePlugin::applyToBuffer (const tracktion_engine::PluginRenderContext& rc)
{
    auto* buffer = rc.destBuffer;

    if (buffer == nullptr)
        return;

    const int numChannels = juce::jmin (buffer->getNumChannels(), maxChannels);
    // Never reads past the buffer: with 512 samples, a start of 128 and 512 requested, 384 are
    // processed.
    const int numSamples = juce::jlimit (0, juce::jmax (0, buffer->getNumSamples() - rc.bufferStartSample), rc.bufferNumSamples);

    float* channels[maxChannels];

    for (int ch = 0; ch < numChannels; ++ch)
        channels[ch] = buffer->getWritePointer (ch, rc.bufferStartSample);

    processor->process (channels, channels, numChannels, numSamples);
}

//==============================================================================
void NoiseGatePlugin::applyPropertyToProcessor (const juce::Identifier& id)
{
    // Read from the tree: a property written directly may lie outside the
    // parameter's range; the processor clamps it, the state keeps it.
    auto readFloat = [this] (const juce::CachedValue<float>& value)
    {
        auto v = static_cast<float> (state.getProperty (value.getPropertyID(), value.getDefault()));
        // The setters ignore a non-finite number, which would leave the previous setting active;
        // the default is used instead.
        return std::isfinite (v) ? v : value.getDefault();
    };

    if (id == ID::rectattack)           processor->setRectifierAttack (readFloat (rectAttack));
    else if (id == ID::rectrelease)     processor->setRectifierRelease (readFloat (rectRelease));
    else if (id == ID::gateattack)      processor->setGateAttack (readFloat (gateAttack));
    else if (id == ID::gaterelease)     processor->setGateRelease (readFloat (gateRelease));
    else if (id == ID::threshold)       processor->setThresholdDb (readFloat (thresholdDb));
    else if (id == ID::expandermode)    processor->setExpanderMode (static_cast<bool> (state.getProperty (ID::expandermode, false)));
}

void NoiseGatePlugin::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& id)
{
    // The callback also reports changes in child trees, whose properties could share these names.
    // The base class still gets every change.
    if (v == state)
        applyPropertyToProcessor (id);

    tracktion_engine::Plugin::valueTreePropertyChanged (v, id);
}

void NoiseGatePlugin::restorePluginStateFromValueTree (const juce::ValueTree& v)
{
    using tracktion_engine::EffectHelpers::restoreValue;

    restoreValue (rectAttack, v);
    restoreValue (rectRelease, v);
    restoreValue (gateAttack, v);
    restoreValue (gateRelease, v);
    restoreValue (thresholdDb, v);
    restoreValue (expanderMode, v);

    // Runs after all values are restored, because the parameters read their new positions from
    // them.
    for (auto* p : getAutomatableParameters())
        p->updateFromAttachedValue();
}

/*
 * Runs the first two channels of a block through JUCE's reverb, in place. Each setting lives in
 * the plugin's state as a cached value, with an automatable parameter attached to it.
 * updateParameters() carries the parameters' current values to the reverb, once in initialise()
 * and then at the start of each block that has samples, so automation takes effect at block
 * boundaries.
 */
#include "ReverbPlugin.h"

namespace tracktion_engine
{

namespace
{
    // Rounds to whole percent: 0.256 reads "26 %".
    juce::String percentText (float v)  { return juce::String (juce::roundToInt (v * 100.0f)) + " %"; }

    std::function<juce::String (float)> levelText (float unityGain)
    {
        // Shows the gain relative to unityGain: 0.25 against 0.5 is a ratio of 0.5, shown as
        // "-6.02 dB". Zero has no finite level and gets its own text. unityGain is captured by
        // value because the function outlives this call.
        return [unityGain] (float v)
        {
            return v <= 0.0f ? juce::String ("-INF dB")
                             : juce::String (juce::Decibels::gainToDecibels (v / unityGain), 2) + " dB";
        };
    }
}

ReverbPlugin::ReverbPlugin (PluginCreationInfo info)
    : Plugin (info)
{
    auto* um = getUndoManager();

    // Shown on a scale from 1 to 11, so the default 0.3 maps to 4.
    roomSize = addParam ("roomSize", TRANS("Room Size"), { 0.0f, 1.0f },
                         [] (float v) { return juce::String (v * 10.0f + 1.0f, 0); });
    damping  = addParam ("damping", TRANS("Damping"), { 0.0f, 1.0f }, percentText);
    // JUCE's reverb multiplies the wet level by 3 and the dry level by 2 itself, so these
    // odd-looking tops come out as a gain of 1.
    wetLevel = addParam ("wet", TRANS("Wet Level"), { 0.0f, 1.0f / 3.0f }, levelText (1.0f / 3.0f));
    dryLevel = addParam ("dry", TRANS("Dry Level"), { 0.0f, 0.5f }, levelText (0.5f));
    width    = addParam ("width", TRANS("Width"), { 0.0f, 1.0f }, percentText);

    roomSizeValue.referTo (state, "roomSize", um, 0.3f);
    dampingValue.referTo (state, "damping", um, 0.5f);
    wetValue.referTo (state, "wet", um, 1.0f / 3.0f);
    dryValue.referTo (state, "dry", um, 0.5f);
    widthValue.referTo (state, "width", um, 1.0f);

    // Attached only after referTo() has tied the values to the state, so the parameters meet the
    // stored settings or their defaults.
    roomSize->attachToCurrentValue (roomSizeValue);
    damping->attachToCurrentValue (dampingValue);
    wetLevel->attachToCurrentValue (wetValue);
    dryLevel->attachToCurrentValue (dryValue);
    width->attachToCurrentValue (widthValue);

    ReverbPlugin::initialise ({});
}

ReverbPlugin::~ReverbPlugin()
{
    notifyListenersOfDeletion();

    // The cached values are destroyed after this body, while a parameter may still be referenced
    // elsewhere, so each one lets go of its value here.
    for (auto* p : getAutomatableParameters())
        p->detachFromCurrentValue();
}

void ReverbPlugin::initialise (const PluginInitialisationInfo& info)
{
    // Falls back to 44100 Hz and a block of at least one sample, which lets the constructor pass
    // an empty info.
    reverb.prepare ({ info.sampleRate > 0.0 ? info.sampleRate : 44100.0,
                      (juce::uint32) juce::jmax (1, info.blockSizeSamples), 2 });
    updateParameters();
    reset();
}

void ReverbPlugin::reset()
{
    reverb.reset();
}

// Limits each value to its parameter's range, as the state may hold something outside it, and
// calls setParameters() only when a value differs from what the reverb already has.
void ReverbPlugin::updateParameters()
{
    juce::dsp::Reverb::Parameters p;
    p.roomSize   = juce::jlimit (0.0f, 1.0f, roomSize->getCurrentValue());
    p.damping    = juce::jlimit (0.0f, 1.0f, damping->getCurrentValue());
    p.wetLevel   = juce::jlimit (0.0f, 1.0f / 3.0f, wetLevel->getCurrentValue());
    p.dryLevel   = juce::jlimit (0.0f, 0.5f, dryLevel->getCurrentValue());
    p.width      = juce::jlimit (0.0f, 1.0f, width->getCurrentValue());
    p.freezeMode = 0.0f;

    auto old = reverb.getParameters();

    if (old.roomSize != p.roomSize || old.damping != p.damping || old.wetLevel != p.wetLevel
         || old.dryLevel != p.dryLevel || old.width != p.width || old.freezeMode != p.freezeMode)
        reverb.setParameters (p);
}

void ReverbPlugin::applyToBuffer (const PluginRenderContext& rc)
{
    auto block = EffectHelpers::getBlock (rc);

    if (block.getNumSamples() == 0)
        return;

    updateParameters();

    // The reverb is a stereo (or mono) process; further channels pass through.
    auto stereo = block.getSubsetChannelBlock (0, juce::jmin ((size_t) 2, block.getNumChannels()));
    // The sub-block refers to the buffer's own samples, so replacing them here changes the
    // caller's audio directly.
    juce::dsp::ProcessContextReplacing<float> context (stereo);
    reverb.process (context);
}

} // namespace tracktion_engine

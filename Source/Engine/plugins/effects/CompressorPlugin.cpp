/*
 * Compresses up to eight channels in place and then applies a make-up gain. Five automatable
 * parameters, each attached to a value in the plugin state, feed updateProcessors, which converts
 * them to the units of the JUCE processors in initialise and again at the start of each non-empty
 * block. A parameter change is therefore heard from the next block on, not within one.
 */
#include "CompressorPlugin.h"

namespace tracktion_engine
{

CompressorPlugin::CompressorPlugin (PluginCreationInfo info)
    : Plugin (info)
{
    auto* um = getUndoManager();

    // The parameter holds a linear gain, and the two functions convert it to and from decibels for
    // display: 0.5 shows as -6.02 dB, and typing -20 gives 0.1.
    thresholdGain = addParam ("threshold", TRANS("Threshold"), { 0.01f, 1.0f },
                              [] (float v) { return juce::String (juce::Decibels::gainToDecibels (v), 2) + " dB"; },
                              [] (const juce::String& s) { return juce::Decibels::decibelsToGain ((float) s.getDoubleValue()); });
    ratio = addParam ("ratio", TRANS("Ratio"), { 0.0f, 0.95f },
                      [] (float v) { return v <= 0.0f ? juce::String ("INF:1") : juce::String (1.0f / v, 2) + ":1"; });
    attackMs = addParam ("attack", TRANS("Attack"), { 0.3f, 200.0f });
    releaseMs = addParam ("release", TRANS("Release"), { 10.0f, 300.0f });
    outputDb = addParam ("outputDb", TRANS("Output gain"), { -10.0f, 24.0f });

    thresholdValue.referTo (state, "threshold", um, juce::Decibels::decibelsToGain (-6.0f));
    ratioValue.referTo (state, "ratio", um, 0.5f);
    attackValue.referTo (state, "attack", um, 100.0f);
    releaseValue.referTo (state, "release", um, 100.0f);
    outputValue.referTo (state, "outputDb", um, 0.0f);

    thresholdGain->attachToCurrentValue (thresholdValue);
    ratio->attachToCurrentValue (ratioValue);
    attackMs->attachToCurrentValue (attackValue);
    releaseMs->attachToCurrentValue (releaseValue);
    outputDb->attachToCurrentValue (outputValue);

    CompressorPlugin::initialise ({});
}

CompressorPlugin::~CompressorPlugin()
{
    notifyListenersOfDeletion();

    // The parameters are attached to CachedValue members that die with this object, so they are
    // detached while those still exist.
    for (auto* p : getAutomatableParameters())
        p->detachFromCurrentValue();
}

void CompressorPlugin::initialise (const PluginInitialisationInfo& info)
{
    maxBlockSize = juce::jmax (1, info.blockSizeSamples);
    juce::dsp::ProcessSpec setup { info.sampleRate, (juce::uint32) maxBlockSize, (juce::uint32) EffectHelpers::maxChannels };
    compressor.prepare (setup);
    makeUp.prepare (setup);
    makeUp.setRampDurationSeconds (0.01);
    // The settings go in before the reset, which makes the make-up gain jump to its target;
    // playback then starts at the set gain and not with a ramp.
    updateProcessors();
    reset();
}

void CompressorPlugin::reset()
{
    compressor.reset();
    makeUp.reset();
}

void CompressorPlugin::updateProcessors()
{
    // A stored value may lie outside the range; the processor gets it clamped.
    auto threshold = juce::jlimit (0.01f, 1.0f, thresholdGain->getCurrentValue());
    auto inverseRatio = juce::jlimit (0.0f, 0.95f, ratio->getCurrentValue());

    compressor.setThreshold (juce::Decibels::gainToDecibels (threshold));
    // The parameter is a reciprocal, so 0.25 becomes 4:1. Zero can't be inverted; values up to
    // 1.0e-6 get a million to one, which in effect is limiting.
    compressor.setRatio (inverseRatio > 1.0e-6f ? 1.0f / inverseRatio : 1.0e6f);
    compressor.setAttack (juce::jlimit (0.3f, 200.0f, attackMs->getCurrentValue()));
    compressor.setRelease (juce::jlimit (10.0f, 300.0f, releaseMs->getCurrentValue()));
    makeUp.setGainDecibels (juce::jlimit (-10.0f, 24.0f, outputDb->getCurrentValue()));
}

void CompressorPlugin::applyToBuffer (const PluginRenderContext& rc)
{
    auto block = EffectHelpers::getBlock (rc);

    if (block.getNumSamples() == 0)
        return;

    updateProcessors();

    EffectHelpers::forEachPiece (block, maxBlockSize, [this] (juce::dsp::AudioBlock<float> piece)
    {
        juce::dsp::ProcessContextReplacing<float> context (piece);
        compressor.process (context);
        makeUp.process (context);
    });
}

} // namespace tracktion_engine

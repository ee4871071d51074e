/*
 * Sweeps a phaser over the first two channels in place. Rate, depth and feedback live in the
 * plugin state; the property callback refreshes their atomic copies, which applyToBuffer reads
 * once per block. One processor is prepared for mono and one for stereo, and the block's channel
 * count picks the one that runs, so their histories stay separate.
 */
#include "PhaserPlugin.h"

namespace tracktion_engine
{

PhaserPlugin::PhaserPlugin (PluginCreationInfo info)
    : Plugin (info)
{
    auto* um = getUndoManager();
    rate.referTo (state, "rate", um, 0.4f, { 0.0f, 16.0f });
    depth.referTo (state, "depth", um, 5.0f, { 0.1f, 7.0f });
    feedback.referTo (state, "feedback", um, 0.7f, { 0.0f, 0.99f });

    PhaserPlugin::initialise ({});
}

PhaserPlugin::~PhaserPlugin()
{
    notifyListenersOfDeletion();
}

void PhaserPlugin::initialise (const PluginInitialisationInfo& info)
{
    sampleRate = info.sampleRate > 0.0 ? info.sampleRate : 44100.0;
    maxBlockSize = juce::jmax (1, info.blockSizeSamples);
    for (juce::uint32 channels = 1; channels <= 2; ++channels)
    {
        auto& phaser = phasers[channels - 1];
        phaser.prepare ({ sampleRate, (juce::uint32) maxBlockSize, channels });
        // Set after prepare, since the centre is placed relative to the phaser's sample rate. It
        // is 1000 Hz at rates of 5000 Hz and above; a lower rate pulls it down, so 4000 Hz gives
        // 800.
        phaser.setCentreFrequency ((float) juce::jmin (1000.0, sampleRate * 0.2));
        // Equal parts of direct and phase-shifted signal cancel most fully, which gives the
        // deepest notches.
        phaser.setMix (0.5f);
    }
    reset();
}

void PhaserPlugin::reset()
{
    for (auto& p : phasers)
        p.reset();
}

void PhaserPlugin::applyToBuffer (const PluginRenderContext& rc)
{
    auto block = EffectHelpers::getBlock (rc);

    if (block.getNumSamples() == 0)
        return;

    // JUCE's phaser sweeps ± depth / 2 over a logarithmic 20 Hz … 20 kHz scale,
    // which spans log2 (1000) octaves.
    constexpr float octavesOnScale = 9.965784f;

    // Up to two channels; further ones pass through.
    block = block.getSubsetChannelBlock (0, juce::jmin ((size_t) 2, block.getNumChannels()));
    auto& phaser = phasers[block.getNumChannels() - 1];

    phaser.setRate (rate.get());
    // The depth is in octaves: 5 becomes about 0.5, a sweep of 2.5 octaves to each side, or
    // roughly 177 to 5657 Hz around a centre of 1000.
    phaser.setDepth (juce::jlimit (0.0f, 1.0f, depth.get() / octavesOnScale));
    phaser.setFeedback (feedback.get());

    EffectHelpers::forEachPiece (block, maxBlockSize, [&phaser] (juce::dsp::AudioBlock<float> piece)
    {
        juce::dsp::ProcessContextReplacing<float> context (piece);
        phaser.process (context);
    });
}

void PhaserPlugin::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& id)
{
    if (v == state)
        for (auto* value : { &rate, &depth, &feedback })
            if (value->value.getPropertyID() == id)
                value->refresh();

    Plugin::valueTreePropertyChanged (v, id);
}

void PhaserPlugin::restorePluginStateFromValueTree (const juce::ValueTree& v)
{
    // A setting that v lacks returns to its default and doesn't keep its present value.
    for (auto* value : { &rate, &depth, &feedback })
        EffectHelpers::restoreValue (value->value, v);
}

} // namespace tracktion_engine

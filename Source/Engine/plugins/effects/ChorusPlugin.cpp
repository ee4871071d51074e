/*
 * Mixes a modulated delay into the first two channels in place, then scales the difference between
 * them. The settings live in the plugin state; the property callback copies a changed one into an
 * atomic, and applyToBuffer reads those copies once per block. The processors must be prepared
 * before audio runs, so the constructor itself calls initialise once the values are bound.
 */
#include "ChorusPlugin.h"

namespace tracktion_engine
{

ChorusPlugin::ChorusPlugin (PluginCreationInfo info)
    : Plugin (info)
{
    auto* um = getUndoManager();
    depthMs.referTo (state, "depthMs", um, 3.0f, { 0.1f, 20.0f });
    speedHz.referTo (state, "speedHz", um, 1.0f, { 0.1f, 10.0f });
    width.referTo (state, "width", um, 0.5f, { 0.0f, 1.0f });
    mixProportion.referTo (state, "mixProportion", um, 0.5f, { 0.0f, 1.0f });

    ChorusPlugin::initialise ({});
}

ChorusPlugin::~ChorusPlugin()
{
    notifyListenersOfDeletion();
}

void ChorusPlugin::initialise (const PluginInitialisationInfo& info)
{
    maxBlockSize = juce::jmax (1, info.blockSizeSamples);
    for (juce::uint32 channels = 1; channels <= 2; ++channels)
        choruss[channels - 1].prepare ({ info.sampleRate > 0.0 ? info.sampleRate : 44100.0, (juce::uint32) maxBlockSize, channels });

    reset();
}

void ChorusPlugin::reset()
{
    for (auto& c : choruss)
        c.reset();
}

void ChorusPlugin::applyToBuffer (const PluginRenderContext& rc)
{
    auto block = EffectHelpers::getBlock (rc);

    // An empty block can have no channels, and the index below, channel count minus one, would
    // then wrap to a huge unsigned number.
    if (block.getNumSamples() == 0)
        return;

    // JUCE's chorus swings its delay by ± 10 ms × depth around the centre delay.
    // Up to two channels; further ones pass through.
    block = block.getSubsetChannelBlock (0, juce::jmin ((size_t) 2, block.getNumChannels()));
    auto& chorus = choruss[block.getNumChannels() - 1];

    const auto depth = depthMs.get();
    chorus.setRate (speedHz.get());
    chorus.setDepth (depth / 20.0f);
    // The delay swings by half the depth to each side, so half the depth plus 1 keeps the shortest
    // delay at 1 ms or more. A depth of 3 runs from 5.5 to 8.5 ms around 7; a depth of 20 runs
    // from 1 to 21 ms around 11.
    chorus.setCentreDelay (juce::jmax (7.0f, depth * 0.5f + 1.0f));
    chorus.setFeedback (0.0f);
    chorus.setMix (mixProportion.get());

    EffectHelpers::forEachPiece (block, maxBlockSize, [&chorus] (juce::dsp::AudioBlock<float> piece)
    {
        juce::dsp::ProcessContextReplacing<float> context (piece);
        chorus.process (context);
    });

    if (block.getNumChannels() >= 2)
    {
        // A width of 0 leaves only the mid signal in both channels, and 1 doubles the side signal:
        // left 0.8 and right 0.4 then become 1.0 and 0.2.
        const auto sideGain = width.get() * 2.0f;
        auto* left = block.getChannelPointer (0);
        auto* right = block.getChannelPointer (1);

        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            const auto mid = (left[i] + right[i]) * 0.5f;
            const auto side = (left[i] - right[i]) * 0.5f * sideGain;
            left[i] = mid + side;
            right[i] = mid - side;
        }
    }
}

void ChorusPlugin::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& id)
{
    if (v == state)
        for (auto* value : { &depthMs, &speedHz, &width, &mixProportion })
            if (value->value.getPropertyID() == id)
                value->refresh();

    Plugin::valueTreePropertyChanged (v, id);
}

void ChorusPlugin::restorePluginStateFromValueTree (const juce::ValueTree& v)
{
    for (auto* value : { &depthMs, &speedHz, &width, &mixProportion })
        EffectHelpers::restoreValue (value->value, v);
}

} // namespace tracktion_engine

/*
 * Holds the highest absolute sample per channel in atomics shared by the audio and reading
 * threads. applyToBuffer raises them without changing the audio, and getAndClearPeak takes them.
 */
#include "LevelMeterPlugin.h"

namespace tracktion_engine
{

LevelMeterPlugin::LevelMeterPlugin (PluginCreationInfo info) : Plugin (info) {}

LevelMeterPlugin::~LevelMeterPlugin()
{
    notifyListenersOfDeletion();
}

void LevelMeterPlugin::reset()
{
    for (auto& p : peaks)
        p = 0.0f;
}

void LevelMeterPlugin::applyToBuffer (const PluginRenderContext& rc)
{
    auto* buffer = rc.destBuffer;

    if (buffer == nullptr || rc.bufferNumSamples <= 0 || buffer->getNumChannels() == 0)
        return;

    for (int ch = 0; ch < maxChannels; ++ch)
    {
        // A mono buffer's channel is measured for both meters; channels beyond maxChannels are
        // ignored.
        auto sourceChannel = juce::jmin (ch, buffer->getNumChannels() - 1);
        auto blockPeak = buffer->getMagnitude (sourceChannel, rc.bufferStartSample, rc.bufferNumSamples);
        auto previous = peaks[ch].load();

        // Only the reader lowers the value, so a failed exchange just means a newer peak won.
        while (blockPeak > previous && ! peaks[ch].compare_exchange_weak (previous, blockPeak)) {}
    }
}

float LevelMeterPlugin::getAndClearPeak (int channel)
{
    if (! juce::isPositiveAndBelow (channel, maxChannels))
        return 0.0f;

    // Reading and clearing is one step, so a peak arriving in between can't be lost.
    return peaks[channel].exchange (0.0f);
}

} // namespace tracktion_engine

#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace Brevane
{

/** Takes the low-latency Windows Audio and DirectSound device types off the
    manager: three passes, each removing at most the first matching type, so the
    usual list loses both and a third pass finds nothing. Returns how many went. */
int removeUnwantedAudioDeviceTypes (juce::AudioDeviceManager&);

} // namespace Brevane

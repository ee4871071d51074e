/*
 * Keeps the settings of one input and hands changes that reach beyond this object to the device
 * manager. Pairing and enablement go through the manager, while the filename template and merge
 * mode stay in fields here. getSettings and applySettings carry those two and the end-to-end flag
 * to another object, but not enablement.
 */
#include "WaveInputDevice.h"
#include "DeviceManager.h"
#include "Engine/core/Engine.h"

namespace tracktion_engine
{

WaveInputDevice::WaveInputDevice (Engine& e, const juce::String& deviceName,
                                  juce::Array<int> channels, juce::Array<int> indexes)
    : InputDevice (e, deviceName, waveDevice),
      deviceChannels (std::move (channels)),
      inputIndexes (std::move (indexes))
{
    // Entry i of both arrays describes the same channel, so their sizes must agree.
    jassert (deviceChannels.size() == inputIndexes.size());
    jassert (deviceChannels.size() == 1 || deviceChannels.size() == 2);
}

WaveInputDevice::~WaveInputDevice() = default;

void WaveInputDevice::setStereoPair (bool shouldBeStereo)
{
    // The call below may delete this object, so no member may be used after it.
    JUCE_ASSERT_MESSAGE_THREAD

    if (shouldBeStereo != isStereoPair())
        engine.getDeviceManager().setStereoPair (deviceChannels.getFirst(), shouldBeStereo);
}

void WaveInputDevice::setFilenameTemplate (const juce::String& newTemplate)
{
    filenameTemplate = newTemplate.isNotEmpty() ? newTemplate : juce::String (defaultFilenameTemplate);
}

void WaveInputDevice::setMergeMode (int newMode)
{
    mergeMode = juce::jlimit ((int) overlay, (int) dontRecord, newMode);
}

juce::AudioChannelSet WaveInputDevice::getChannelSet() const
{
    return isStereoPair() ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono();
}

void WaveInputDevice::setEnabled (bool shouldBeEnabled)
{
    // An unchanged state returns here and triggers no save.
    if (shouldBeEnabled == isEnabled())
        return;

    InputDevice::setEnabled (shouldBeEnabled);
    engine.getDeviceManager().saveWaveInputEnablement();
}

WaveInputDevice::Settings WaveInputDevice::getSettings() const
{
    Settings s;
    s.endToEnd = isEndToEndEnabled();
    s.mergeMode = mergeMode;
    s.filenameTemplate = filenameTemplate;
    return s;
}

void WaveInputDevice::applySettings (const Settings& s)
{
    endToEnd = s.endToEnd;
    // Using the setters keeps the mode in range and turns an empty template into the default.
    setMergeMode (s.mergeMode);
    setFilenameTemplate (s.filenameTemplate);
}

} // namespace tracktion_engine

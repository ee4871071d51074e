/*
 * Publishes one device under a changeable name and builds it on demand. The name that
 * getDeviceNames returns is the string createDevice compares requests with, so a request using a
 * name from before setDeviceName gets a null pointer.
 */
#include "NullAudioIODeviceType.h"
#include "NullAudioIODevice.h"

namespace tracktion_engine
{

NullAudioIODeviceType::NullAudioIODeviceType()
    : juce::AudioIODeviceType (typeName),
      numInputChannels (NullAudioIODevice::defaultNumInputChannels),
      deviceName (NullAudioIODevice::deviceName)
{
}

void NullAudioIODeviceType::setNumInputChannels (int newNumInputChannels)
{
    jassert (newNumInputChannels >= 0);
    // The assertion is absent from release builds, so a negative count is also clamped here: -3
    // gives 0 inputs.
    numInputChannels = juce::jmax (0, newNumInputChannels);
}

void NullAudioIODeviceType::setDeviceName (const juce::String& newName)
{
    deviceName = newName.isNotEmpty() ? newName : juce::String (NullAudioIODevice::deviceName);
}

juce::StringArray NullAudioIODeviceType::getDeviceNames (bool) const
{
    return { deviceName };
}

int NullAudioIODeviceType::getDefaultDeviceIndex (bool) const
{
    return 0;
}

int NullAudioIODeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool) const
{
    // Matches by class, not by name, so a device created before a rename still maps to index 0;
    // null or another class gives -1.
    return dynamic_cast<NullAudioIODevice*> (device) != nullptr ? 0 : -1;
}

juce::AudioIODevice* NullAudioIODeviceType::createDevice (const juce::String& outputDeviceName,
                                                          const juce::String& inputDeviceName)
{
    // An empty name means that direction isn't wanted; any other name must be ours.
    auto isOurs = [this] (const juce::String& name) { return name.isEmpty() || name == deviceName; };

    if (! isOurs (outputDeviceName) || ! isOurs (inputDeviceName)
         || (outputDeviceName.isEmpty() && inputDeviceName.isEmpty()))
        return nullptr;

    return new NullAudioIODevice (numInputChannels, deviceName);
}

} // namespace tracktion_engine

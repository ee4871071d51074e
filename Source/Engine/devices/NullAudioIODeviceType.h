#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace tracktion_engine
{

/** The device type offering the single NullAudioIODevice. Always present, so the
    engine has a device to run on where there is no sound card. */
class NullAudioIODeviceType  : public juce::AudioIODeviceType
{
public:
    static constexpr const char* typeName = "Null Audio";

    NullAudioIODeviceType();

    /** The number of inputs of devices created from now on; an open device keeps its
        count until the JUCE manager closes and reopens it. */
    void setNumInputChannels (int numInputChannels);
    int getNumInputChannels() const noexcept            { return numInputChannels; }

    /** The name the type offers and gives the devices it creates from now on; the
        program treats some interfaces by their name, and this lets the null device
        stand in for one. Open it under the new name to use it. Empty restores the
        default, NullAudioIODevice::deviceName. */
    void setDeviceName (const juce::String&);
    juce::String getDeviceName() const                  { return deviceName; }

    void scanForDevices() override                      {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice*, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override   { return false; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                       const juce::String& inputDeviceName) override;

private:
    int numInputChannels;
    juce::String deviceName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NullAudioIODeviceType)
};

} // namespace tracktion_engine

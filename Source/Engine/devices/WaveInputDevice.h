#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include "InputDevice.h"

namespace tracktion_engine
{

/** One input of the audio device: a single channel, or an even-aligned pair of
    channels (2k, 2k + 1) used as one stereo input.

    The device manager makes these from the audio device's active input channels
    and replaces them when the channel layout or the pairing changes, so don't
    keep pointers to them across such changes: look them up again by position. */
class WaveInputDevice  : public InputDevice
{
public:
    /** deviceChannels: the channels' indexes on the audio device (one or two);
        inputIndexes: where those channels arrive among the audio callback's inputs. */
    WaveInputDevice (Engine&, const juce::String& name, juce::Array<int> deviceChannels, juce::Array<int> inputIndexes);
    ~WaveInputDevice() override;

    static constexpr const char* defaultFilenameTemplate = "%projectdir%\\%edit%_%track%_Take_%take%";

    //==============================================================================
    /** Makes this input one half of a stereo pair, or splits its pair into two mono
        inputs. The device list is rebuilt at once and this object may be deleted
        by it; the routing of every edit is restored by device name. No-op when the
        mode doesn't change or the partner channel isn't available. */
    void setStereoPair (bool shouldBeStereo);
    bool isStereoPair() const noexcept                      { return deviceChannels.size() == 2; }

    /** Where takes go: a path whose elements are separated by backslashes or forward
        slashes, with %projectdir% (the edit file's folder), %edit% (the edit file's
        name), %track% (the track's name) and %take% (the first free take number).
        ".wav" is added. */
    void setFilenameTemplate (const juce::String&);
    const juce::String& getFilenameTemplate() const noexcept { return filenameTemplate; }

    /** One of InputDevice::MergeMode. */
    void setMergeMode (int);
    int getMergeMode() const noexcept                       { return mergeMode; }

    juce::AudioChannelSet getChannelSet() const;

    void setEnabled (bool) override;

    //==============================================================================
    int getNumChannels() const noexcept                     { return deviceChannels.size(); }

    /** The channels' indexes on the audio device. */
    const juce::Array<int>& getDeviceChannels() const noexcept  { return deviceChannels; }

    /** The channels' positions among the inputs handed to an audio callback. Fixed
        for the object's lifetime, so the audio thread may read them. */
    const juce::Array<int>& getInputIndexes() const noexcept    { return inputIndexes; }

    /** Settings that outlive the object when the list is rebuilt. */
    struct Settings
    {
        bool endToEnd = false;
        int mergeMode = InputDevice::overlay;
        juce::String filenameTemplate { defaultFilenameTemplate };
    };

    Settings getSettings() const;
    void applySettings (const Settings&);

private:
    const juce::Array<int> deviceChannels, inputIndexes;
    juce::String filenameTemplate { defaultFilenameTemplate };
    int mergeMode = InputDevice::overlay;

    JUCE_DECLARE_NON_COPYABLE (WaveInputDevice)
};

} // namespace tracktion_engine

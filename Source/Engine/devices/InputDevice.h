#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include "Engine/playback/LevelMeasurer.h"

namespace tracktion_engine
{

class Engine;

/** Something the engine can record from or monitor: one or two channels of the
    audio device, for now. The device manager owns the devices; every playback
    context makes an InputDeviceInstance of each to route it into its edit. */
class InputDevice
{
public:
    enum DeviceType
    {
        waveDevice,             // channels of the audio device
        trackWaveDevice,
        physicalMidiDevice,
        virtualMidiDevice,
        trackMidiDevice
    };

    InputDevice (Engine&, const juce::String& name, DeviceType);
    virtual ~InputDevice();

    Engine& engine;

    const juce::String& getName() const noexcept        { return name; }
    DeviceType getDeviceType() const noexcept           { return type; }

    //==============================================================================
    /** Monitoring: whether the input is heard through the tracks it feeds (its
        destinations with index 0, armed or not) whenever the edit's playback runs
        (playing, or stopped with play-in-stop). A change takes effect at once in
        every edit that has an instance of this device. */
    bool isEndToEndEnabled() const noexcept             { return endToEnd.load(); }
    void setEndToEnd (bool);
    void flipEndToEnd()                                 { setEndToEnd (! isEndToEndEnabled()); }

    /** A disabled device is neither metered, monitored nor recorded. */
    bool isEnabled() const noexcept                     { return enabled.load(); }
    virtual void setEnabled (bool);

    /** The level of the device's input, measured whenever the audio device runs. */
    LevelMeasurer levelMeasurer;

    //==============================================================================
    /** What recording does with the clips already on the track: the index into
        getMergeModeNames(). */
    enum MergeMode
    {
        overlay = 0,
        replace = 1,
        dontRecord = 2
    };

    static juce::StringArray getMergeModeNames();

protected:
    /** Lets the edits that use this device pick up a monitoring or enablement change. */
    void restartEditsUsingDevice();

    std::atomic<bool> endToEnd { false }, enabled { true };

private:
    const juce::String name;
    const DeviceType type;

    JUCE_DECLARE_NON_COPYABLE (InputDevice)
};

} // namespace tracktion_engine

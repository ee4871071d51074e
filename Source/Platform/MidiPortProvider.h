#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace Brevane
{

/** The computer's MIDI ports as the device link sees them: listed by name,
    opened by identifier. The program uses the system's ports; tests plug in a
    simulated mixer. */
class MidiPortProvider
{
public:
    /** An open input. It delivers each incoming message to its callback on a
        thread of its own, from start() until it is deleted; the destructor
        returns only after a delivery that is running has finished, and none
        follows it. */
    class Input
    {
    public:
        virtual ~Input() = default;
        virtual void start() = 0;
    };

    /** An open output. */
    class Output
    {
    public:
        virtual ~Output() = default;
        virtual void sendMessageNow (const juce::MidiMessage&) = 0;
    };

    virtual ~MidiPortProvider() = default;

    virtual juce::Array<juce::MidiDeviceInfo> getAvailableInputs() = 0;
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() = 0;

    /** Null when the port cannot be opened. */
    virtual std::unique_ptr<Input> openInput (const juce::String& identifier, juce::MidiInputCallback&) = 0;
    virtual std::unique_ptr<Output> openOutput (const juce::String& identifier) = 0;

    /** The system's ports, through JUCE (the ALSA sequencer on Linux). */
    static std::unique_ptr<MidiPortProvider> createSystemProvider();
};

} // namespace Brevane

/*
 * Passes the port interface on to JUCE's MIDI classes. The provider keeps no state: it lists
 * devices afresh on each call, and each port it opens is a separate wrapper that owns its JUCE
 * device and closes it when deleted.
 */
#include "MidiPortProvider.h"

namespace Brevane
{

namespace
{
    struct SystemInput  : public MidiPortProvider::Input
    {
        explicit SystemInput (std::unique_ptr<juce::MidiInput> i) : input (std::move (i)) {}

        // JUCE's input waits for a running delivery in its destructor.
        ~SystemInput() override     { input->stop(); }

        // Opening alone delivers nothing; messages reach the callback only from here on.
        void start() override       { input->start(); }

        std::unique_ptr<juce::MidiInput> input;
    };

    struct SystemOutput  : public MidiPortProvider::Output
    {
        explicit SystemOutput (std::unique_ptr<juce::MidiOutput> o) : output (std::move (o)) {}

        void sendMessageNow (const juce::MidiMessage& m) override     { output->sendMessageNow (m); }

        std::unique_ptr<juce::MidiOutput> output;
    };

    struct SystemMidiPorts  : public MidiPortProvider
    {
        juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override     { return juce::MidiInput::getAvailableDevices(); }
        juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override    { return juce::MidiOutput::getAvailableDevices(); }

        // The callback is handed to JUCE as a plain pointer, so it must outlive the returned
        // input.
        std::unique_ptr<Input> openInput (const juce::String& identifier, juce::MidiInputCallback& callback) override
        {
            // JUCE gives null for a port it cannot open, and that is passed on as null rather than
            // wrapped.
            if (auto input = juce::MidiInput::openDevice (identifier, &callback))
                return std::make_unique<SystemInput> (std::move (input));

            return {};
        }

        std::unique_ptr<Output> openOutput (const juce::String& identifier) override
        {
            if (auto output = juce::MidiOutput::openDevice (identifier))
                return std::make_unique<SystemOutput> (std::move (output));

            return {};
        }
    };
}

std::unique_ptr<MidiPortProvider> MidiPortProvider::createSystemProvider()
{
    return std::make_unique<SystemMidiPorts>();
}

} // namespace Brevane

// Feeds the mixer's message codec: the bytes are taken as one incoming
// system-exclusive frame, decoded, and its items walked, date-time values
// included. A decoded payload must survive being encoded and decoded again
// unchanged. Then the device manager receives the frame as from the mixer and
// acts on it (clock, transport and card values), its posted notices delivered.

#include "FuzzSupport.h"
#include "MIDI/vzmsg/vzmsg.h"
#include "MIDI/vzmsg/vzmsg_ctl.h"
#include "MIDI/vzmsg/vzmsg_midi.h"
#include "MIDI/KettoraManager/KettoraManager.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
    // The codec's debug lines would flood the fuzzer's output.
    void dropLine (void*, const char*) {}

    // No ports and no volumes: the manager only parses.
    struct NoPorts  : public Brevane::MidiPortProvider
    {
        juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override     { return {}; }
        juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override    { return {}; }
        std::unique_ptr<Input> openInput (const juce::String&, juce::MidiInputCallback&) override   { return {}; }
        std::unique_ptr<Output> openOutput (const juce::String&) override  { return {}; }
    };

    struct NoVolumes  : public UsbVolumeList::Provider
    {
        juce::Array<UsbVolumeList::Volume> scan() override                  { return {}; }
        juce::Result eject (const UsbVolumeList::Volume&) override          { return juce::Result::fail ("none"); }
    };

    // Swallows every log line. The destructor takes it out of JUCE's global logger slot first,
    // because that slot holds a plain pointer which would otherwise dangle after static
    // destruction.
    struct QuietLogger  : public juce::Logger
    {
        ~QuietLogger() override
        {
            if (getCurrentLogger() == this)
                setCurrentLogger (nullptr);
        }

        void logMessage (const juce::String&) override {}
    };

    Brevane::KettoraManager& getManager()
    {
        // Constructed before the manager and therefore destroyed after it, so anything logged
        // during the manager's teardown still finds a live logger.
        static QuietLogger quiet;
        juce::Logger::setCurrentLogger (&quiet);

        // Built once and shared by all inputs, so state set by one frame is still there for the
        // next.
        static auto manager = []
        {
            Brevane::KettoraManager::Connections c;
            c.ports = std::make_unique<NoPorts>();
            c.volumes = std::make_unique<NoVolumes>();
            c.getAudioDeviceManager = [] { return (juce::AudioDeviceManager*) nullptr; };
            return std::make_unique<Brevane::KettoraManager> (std::move (c));
        }();

        return *manager;
    }

    // Wraps a payload in a complete frame. The buffer starts at the largest frame size and is cut
    // to the length the encoder reports; a payload that cannot be encoded aborts, since callers
    // pass only ones that must fit.
    std::vector<uint8_t> frameOf (const std::vector<uint8_t>& payload)
    {
        std::vector<uint8_t> frame (VZMSG_MIDI_MAX_FRAME);
        size_t length = 0;

        if (vzmsg_midi_encode (payload.data(), payload.size(), frame.data(), frame.size(), &length) != 0)
            std::abort();

        frame.resize (length);
        return frame;
    }

    // Reads the payload item by item until the codec returns non-zero, whether at the end or at an
    // item it refuses. The length is handed over as one byte, so n must not exceed 255.
    void walk (const uint8_t* payload, size_t n)
    {
        vzmsg_t msg;
        vzmsg_init_read (&msg, payload, (uint8_t) n);
        uint8_t tag = 0, type = 0, size = 0;
        vzmsg_value_t value;

        while (vzmsg_next_item (&msg, &tag, &type, &value, &size) == 0)
        {
            if (msg.length > n)
                std::abort();

            if (type == VZMSG_TYPE_BYTES)
            {
                // Touch every byte the item claims, so a read past the payload shows.
                unsigned sum = 0;

                for (unsigned i = 0; i < value.length; ++i)
                    sum += value.bytes[i];

                uint16_t year = 0;
                uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
                // Tried on every byte item whatever its tag, so lengths that are no date-time
                // reach the conversion too. The result is ignored because a refusal is fine here.
                vzmsg_ctl_get_datetime (value.bytes, value.length, &year, &month, &day, &hour, &minute, &second);
                juce::ignoreUnused (sum);
            }
        }
    }
}

void voxlane_fuzz::writeSeeds (const juce::File& folder)
{
    auto seed = [&folder] (const char* name, std::vector<uint8_t> payload)
    {
        auto frame = frameOf (payload);
        writeSeed (folder, name, juce::MemoryBlock (frame.data(), frame.size()));
    };

    seed ("heartbeat.syx", { 0x01, 0x01 });
    seed ("version.syx", { 0x01, 0x03, 0x02, 0x01 });
    seed ("transport.syx", { 0x11, 0x02, 0x08 });
    seed ("clock.syx", { 0x12, 0x06, 0x07, 0xE8, 0x07, 5, 6, 10, 20, 30 });
    seed ("card-report.syx", { 0x20, 0x05, 0, 0, 0, 0, 2, 0, 0, 0,
                               0x21, 0x05, 0, 0, 0, 64, 0, 0, 0, 0,
                               0x22, 0x02, 0x00,
                               0x23, 0x02, 0x02 });
    seed ("unknown-type.syx", { 0x01, 0x01, 0x11, 0x09, 0x01 });
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    vzmsg_set_error_sink (&dropLine, nullptr);

    // A juce::MidiMessage needs at least one byte. The upper bound applies to the manager only;
    // the decoder below gets input of any size.
    if (size > 0 && size < 4096)
    {
        getManager().handleIncomingMidiMessage (nullptr, juce::MidiMessage (data, (int) size));
        // Delivered now, so that notices posted for this frame do not run during a later input.
        voxlane_fuzz::dispatchPendingMessages();
    }

    uint8_t payload[VZMSG_MIDI_MAX_PAYLOAD];
    size_t n = 0;

    // A refused frame is a normal outcome, not a failure.
    if (vzmsg_midi_decode (data, size, payload, sizeof (payload), &n) != 0)
        return 0;

    // Must come before the walk and the copy, as both read n bytes from the buffer.
    if (n > sizeof (payload))
        std::abort();

    walk (payload, n);

    const std::vector<uint8_t> decoded (payload, payload + n);
    auto frame = frameOf (decoded);
    uint8_t again[VZMSG_MIDI_MAX_PAYLOAD];
    size_t m = 0;

    // The length is compared before the contents, so memcmp sees only bytes both decodes have
    // filled. Payloads are compared rather than frames: an input may be framed differently from
    // the encoder's own output.
    if (vzmsg_midi_decode (frame.data(), frame.size(), again, sizeof (again), &m) != 0
         || m != n || std::memcmp (again, payload, n) != 0)
        std::abort();

    return 0;
}

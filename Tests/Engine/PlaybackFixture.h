#pragma once

// An engine on the null audio device whose inputs each carry a sine of their own
// frequency, a project folder, and an edit (saved as "Show.edit" in that folder)
// with a few audio tracks: the set-up of the transport, input and recording tests.

#include <gtest/gtest.h>

#include "EditingFixture.h"
#include "Engine/tracktion_engine.h"
#include "Support/MessagePump.h"
#include "Support/TemporaryFolder.h"
#include "Support/WavFixtures.h"

namespace voxlane_test
{

struct Tone
{
    double frequency, rms;
};

/** Frequency (from rising zero crossings) and RMS of part of a channel. */
inline Tone measureTone (const juce::AudioBuffer<float>& buffer, int channel, double sampleRate,
                         int start = 0, int num = -1)
{
    if (num < 0)
        num = buffer.getNumSamples() - start;

    if (num <= 1 || channel >= buffer.getNumChannels())
        return { 0.0, 0.0 };

    const auto* s = buffer.getReadPointer (channel, start);
    double sumOfSquares = 0.0;
    int crossings = 0;

    for (int i = 0; i < num; ++i)
    {
        sumOfSquares += (double) s[i] * s[i];

        if (i > 0 && s[i - 1] < 0.0f && s[i] >= 0.0f)
            ++crossings;
    }

    return { crossings * sampleRate / num, std::sqrt (sumOfSquares / num) };
}

inline std::ostream& operator<< (std::ostream& os, const Tone& t)
{
    return os << "{" << t.frequency << " Hz, rms " << t.rms << "}";
}

class PlaybackFixture
{
public:
    explicit PlaybackFixture (int numAudioTracks = 2)
    {
        auto& d = device();

        for (int ch = 0; ch < tracktion_engine::NullAudioIODevice::defaultNumInputChannels; ++ch)
            d.setInputSine (ch, inputFrequency (ch), inputPeak);

        edit = makeEdit();
        edit->ensureNumberOfAudioTracks (numAudioTracks);
    }

    static constexpr float inputPeak = 0.5f;

    /** Input i carries a sine of this frequency: 300, 450, 600 … Hz. */
    static double inputFrequency (int channel)      { return 300.0 + 150.0 * channel; }

    std::unique_ptr<tracktion_engine::Edit> makeEdit (const juce::ValueTree& state = {})
    {
        tracktion_engine::Edit::Options options { *engine, state, tracktion_engine::ProjectItemID (0, 1) };
        auto file = editFile();
        options.editFileRetriever = [file] { return file; };
        return std::make_unique<tracktion_engine::Edit> (options);
    }

    juce::File editFile() const                     { return project.getChildFile ("Show.edit"); }

    tracktion_engine::DeviceManager& devices() const    { return engine->getDeviceManager(); }

    /** The open null device (fetch it again after the device was reopened). */
    tracktion_engine::NullAudioIODevice& device() const
    {
        auto* d = devices().getNullDevice();
        jassert (d != nullptr);
        return *d;
    }

    double rate() const                             { return devices().getSampleRate(); }
    double blockSeconds() const                     { return devices().getBlockSize() / rate(); }

    tracktion_engine::TransportControl& transport() const   { return edit->getTransport(); }

    tracktion_engine::AudioTrack& track (int index) const
    {
        auto* t = tracktion_engine::getAudioTracks (*edit)[index];
        jassert (t != nullptr);
        return *t;
    }

    tracktion_engine::EditPlaybackContext& context() const
    {
        return *transport().ensureContextAllocated();
    }

    tracktion_engine::InputDeviceInstance& input (int index) const
    {
        auto* i = context().waveInputs[index];
        jassert (i != nullptr);
        return *i;
    }

    /** Pumps messages until the device has played this much more audio. */
    bool waitForDeviceTime (double seconds, int timeoutMs = 10000) const
    {
        auto& d = device();
        const auto target = d.getSamplesProcessed() + (juce::int64) std::ceil (seconds * rate());
        return pumpMessagesUntil ([&] { return d.getSamplesProcessed() >= target; }, timeoutMs);
    }

    /** The next stretch of captured output, after a few blocks that may predate a change. */
    juce::AudioBuffer<float> captureOutput (double seconds) const
    {
        auto& d = device();
        const int settle = 4 * devices().getBlockSize();
        const int num = (int) (seconds * rate());
        d.discardCapturedOutput();

        juce::AudioBuffer<float> skipped (2, settle), result (2, num);

        if (! pumpMessagesUntil ([&] { return d.getNumCapturedSamples() >= settle + num; }))
            return {};

        d.readCapturedOutput (skipped);
        d.readCapturedOutput (result);
        return result;
    }

    /** A mono 1 kHz sine file of the given length in the project folder. */
    juce::File writeSine (const juce::String& name, double seconds, double frequency = 1000.0) const
    {
        return writeSineWav (project.getChildFile (name), { 48000.0, 1, 24, seconds }, frequency, 0.5f);
    }

    /** Routes input i to audio track i (and arms it) for each given input. */
    void routeAndArm (std::initializer_list<int> inputs) const
    {
        for (auto i : inputs)
        {
            auto& in = input (i);
            in.setTargetTrack (track (i), 0, false);
            in.setRecordingEnabled (track (i), true);
        }
    }

    RecordingUIBehaviour* ui = nullptr;
    TestEngine engine { makeRecordingUI (ui) };
    TemporaryFolder project;
    std::unique_ptr<tracktion_engine::Edit> edit;
};

} // namespace voxlane_test

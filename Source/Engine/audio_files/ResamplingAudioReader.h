#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include "SampleRateConverter.h"

namespace tracktion_engine
{

/** Presents another reader at another rate, through a SampleRateConverter.

    Sample n of this reader is the source at n * sourceSamplesPerSample, whichever
    positions are read in whichever order: the resampler's own delay is taken out,
    and a read that doesn't follow the previous one starts the resampler again far
    enough ahead of it (on a position of the source sample grid) that the samples
    come out as a continuous read would give them. Before the source's first sample
    it reads silence. So blocks, jumps and several readers of one file all agree.

    Reading runs the resampler and may allocate: playback puts a
    juce::BufferingAudioReader in front of it, so this runs on the read-ahead
    thread, never on the audio thread. One thread at a time. */
class ResamplingAudioReader final  : public juce::AudioFormatReader
{
public:
    /** Reads the first maxChannels channels of the source (at most two). sampleRate is
        what this reader reports; the source's own rate isn't used, so a speed can be
        folded into sourceSamplesPerSample. */
    ResamplingAudioReader (std::unique_ptr<juce::AudioFormatReader> source, double sourceSamplesPerSample,
                           double sampleRate, int maxChannels = 2);
    ~ResamplingAudioReader() override;

    /** False when the resampler couldn't be made (an unusable ratio); it then reads silence. */
    bool isValid() const noexcept       { return resampler != nullptr; }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    std::unique_ptr<juce::AudioFormatReader> source;
    const double ratio;
    std::unique_ptr<SampleRateConverter> resampler;

    juce::AudioBuffer<float> input, scratch;        // scratch: output nobody keeps
    int inputUsed = 0, inputAvailable = 0;
    juce::int64 nextInput = 0, nextOutput = 0;
    bool streaming = false;

    void startAt (juce::int64 position);
    /** The next numSamples of the stream into dest (nullptr: into 'scratch', at most
        one chunk); false when the source couldn't be read. */
    bool produce (float* const* dest, int numSamples);

    JUCE_DECLARE_NON_COPYABLE (ResamplingAudioReader)
};

} // namespace tracktion_engine

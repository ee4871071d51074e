#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <vector>

namespace voxlane_test
{

/** What to write into a fixture WAV. */
struct WavSpec
{
    double sampleRate = 48000.0;
    int numChannels = 1;
    int bitsPerSample = 24;         // 16, 24, or 32 (float)
    double lengthSeconds = 1.0;
};

/** A sine of that frequency and peak level on every channel. */
juce::File writeSineWav (const juce::File&, WavSpec, double frequencyHz = 1000.0, float peak = 0.5f);

/** Silence except one sample of the given value at impulseTime seconds. */
juce::File writeImpulseWav (const juce::File&, WavSpec, double impulseTimeSeconds, float value = 1.0f);

/** Every sample set to value (DC); value 0 writes silence. */
juce::File writeConstantWav (const juce::File&, WavSpec, float value);

/** Writes whatever buffer is given (channels and length from the buffer), with
    the metadata given (see cuePointMetadata); an invalid file when it can't. */
juce::File writeBufferWav (const juce::File&, const juce::AudioBuffer<float>&, double sampleRate, int bitsPerSample = 24,
                           const juce::StringPairArray& metadata = {});

/** WAV metadata for cue points at these sample offsets, numbered from 1, as the
    mixer writes them into its recordings; empty for none. */
juce::StringPairArray cuePointMetadata (const std::vector<juce::uint32>& sampleOffsets);

/** Speech-like bursts of a tone under a slow envelope, 22.05 kHz 16-bit; the seed
    moves the pitch and the bursts, channels after the first are quieter. Makes
    the file's folder if needed. */
juce::File writeSpeechLikeWav (const juce::File&, double seconds, double seed, int numChannels);

/** The fields of a hand-made WAV header, written as given whatever they say, so
    that tests can build damaged files. dataBytesClaimed < 0 claims the data given. */
struct RawWavHeader
{
    int formatTag = 1;              // 1 PCM, 3 IEEE float
    int numChannels = 1;            // written as 16 bits: 0x8000 reads back negative
    int sampleRate = 48000;
    int bitsPerSample = 16;
    juce::int64 dataBytesClaimed = -1;
};

/** A RIFF/WAVE file of a "fmt " chunk and a "data" chunk holding data. */
juce::File writeRawWav (const juce::File&, const RawWavHeader&, const juce::MemoryBlock& data);

/** Data for writeRawWav: interleaved 16-bit samples, or 32-bit floats. */
juce::MemoryBlock pcm16 (std::initializer_list<int> samples);
juce::MemoryBlock float32 (std::initializer_list<float> samples);

/** Reads a whole file back; an empty buffer when it cannot be read. */
juce::AudioBuffer<float> readWav (const juce::File&, double* sampleRateOut = nullptr);

/** Largest difference between two buffers of the same shape. */
float maxDifference (const juce::AudioBuffer<float>&, const juce::AudioBuffer<float>&);

} // namespace voxlane_test

#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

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

/** Writes whatever buffer is given (channels and length from the buffer). */
juce::File writeBufferWav (const juce::File&, const juce::AudioBuffer<float>&, double sampleRate, int bitsPerSample = 24);

/** Reads a whole file back; an empty buffer when it cannot be read. */
juce::AudioBuffer<float> readWav (const juce::File&, double* sampleRateOut = nullptr);

} // namespace voxlane_test

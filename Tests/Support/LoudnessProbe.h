#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <memory>

namespace voxlane_test
{

/** EBU R128 integrated loudness in LUFS of one or two channels, straight from
    libebur128: the reference the program's own measurements are checked against. */
double integratedLoudness (const juce::AudioBuffer<float>&, double sampleRate);

/** The highest true peak in dBTP over one or two channels, straight from
    libebur128's true-peak mode; minus infinity for silence. */
double truePeakDbtp (const juce::AudioBuffer<float>&, double sampleRate);

/** Any file the ffmpeg program reads (WAV, MP3, MP4), decoded by it to 32-bit
    floats; empty when it cannot. The decoder is not the program's own. */
juce::AudioBuffer<float> decodeWithFfmpeg (const juce::File&, double* sampleRateOut = nullptr);

/** A reader over a programme held in memory, as floats. */
std::unique_ptr<juce::AudioFormatReader> makeBufferReader (const juce::AudioBuffer<float>&, double sampleRate);

/** The longest run of consecutive samples at or above the magnitude in any channel. */
int longestRunAtOrAbove (const juce::AudioBuffer<float>&, float magnitude);

} // namespace voxlane_test

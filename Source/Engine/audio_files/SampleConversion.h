#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace tracktion_engine
{

/** The integer sample of that bit depth (8 to 32) for a float sample: one scale,
    2^(bits - 1), for the whole range, rounded to the nearest step and kept within
    the depth's range (+1.0 becomes the largest value). A float read from an
    integer file of the same depth turns back into the very same value. Not a
    number becomes 0. */
int floatToIntegerSample (float sample, int bitsPerSample) noexcept;

/** Writes float samples to a writer: a floating-point writer gets them as they
    are, an integer one the values of floatToIntegerSample(). (The framework's own
    conversion scales by 2^31 - 1 and then truncates to the depth, which puts
    24-bit samples at or above half of full scale one step low and biases 16-bit
    ones by half a step.) Writer channels the buffer doesn't have are silent. */
bool writeFloatSamples (juce::AudioFormatWriter&, const juce::AudioBuffer<float>&, int startSample, int numSamples);

} // namespace tracktion_engine

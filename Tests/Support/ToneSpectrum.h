#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace voxlane_test
{

/** How clean and how loud a tone is, read from the spectrum of a stretch of it
    (a double-precision FFT under a Kaiser window of beta 20, whose side lobes lie
    some 180 dB down, so whatever shows more than a few bins from the tone is
    really in the signal). */
struct ToneSpectrum
{
    double peak = 0.0;          // the tone's peak level, from the stretch's RMS
    double worstOtherDb = 0.0;  // the strongest other component, in dB relative to the tone
    double worstOtherHz = 0.0;  // and where it lies
};

/** numSamples (a power of two) from samples, holding a tone of that frequency. */
ToneSpectrum analyseTone (const float* samples, int numSamples, double sampleRate, double frequency);

/** The tone's cases the rate-conversion tests share: tones of 1, 10, 15, 18 and
    20 kHz at 0.5, from 48 to 44.1 kHz and back. */
struct ToneConversionCase
{
    double sourceRate, outputRate, frequency;
};

extern const ToneConversionCase toneConversionCases[10];

/** Checks a converted tone: every other component at least 100 dB below it, and
    up to 18 kHz its level within 0.1 dB of the source's 0.5. */
void expectCleanTone (const juce::AudioBuffer<float>& converted, const ToneConversionCase&);

} // namespace voxlane_test

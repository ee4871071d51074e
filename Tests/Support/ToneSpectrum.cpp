/*
 * Measures a tone's level and its strongest unwanted component, and turns both into test
 * expectations. The samples are windowed and transformed into bin magnitudes, which analyseTone
 * splits into the tone's neighbourhood and the rest, while the level comes from the unwindowed
 * samples. expectCleanTone applies this to each channel of a converted buffer.
 */
#include "ToneSpectrum.h"
#include <gtest/gtest.h>
#include <complex>
#include <vector>

namespace voxlane_test
{

namespace
{
    double besselI0 (double x)
    {
        // Sums the power series of ((x/2)^k / k!)^2, each term made from the last. For x up to 20,
        // the largest used here, terms grow until about k = 10 and are negligible long before 60.
        double sum = 1.0, term = 1.0;

        for (int k = 1; k < 60; ++k)
        {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }

        return sum;
    }

    std::vector<double> kaiserSpectrum (const float* samples, int n)
    {
        const double beta = 20.0;
        std::vector<std::complex<double>> x ((size_t) n);

        for (int i = 0; i < n; ++i)
        {
            auto r = 2.0 * i / (n - 1) - 1.0;
            // The jmax keeps rounding at the window's ends from giving the square root a negative
            // number. Dividing by besselI0 (beta) scales the window to about 1 in the middle.
            x[(size_t) i] = samples[i] * besselI0 (beta * std::sqrt (juce::jmax (0.0, 1.0 - r * r))) / besselI0 (beta);
        }

        // Puts the input in bit-reversed order, as the in-place passes below need. j counts with
        // its bits reversed: for n = 8 it runs 4, 2, 6, 1, 5, 3, 7. Swapping only when i < j
        // exchanges each pair once.
        for (int i = 1, j = 0; i < n; ++i)
        {
            int bit = n >> 1;

            for (; (j & bit) != 0; bit >>= 1)
                j ^= bit;

            j ^= bit;

            if (i < j)
                std::swap (x[(size_t) i], x[(size_t) j]);
        }

        // Radix-2 butterflies: each pass joins pairs of half-length transforms, so n must be a
        // power of two.
        for (int length = 2; length <= n; length <<= 1)
        {
            for (int i = 0; i < n; i += length)
            {
                for (int k = 0; k < length / 2; ++k)
                {
                    auto w = std::polar (1.0, -juce::MathConstants<double>::twoPi * k / length);
                    auto u = x[(size_t) (i + k)], v = x[(size_t) (i + k + length / 2)] * w;
                    x[(size_t) (i + k)] = u + v;
                    x[(size_t) (i + k + length / 2)] = u - v;
                }
            }
        }

        std::vector<double> magnitudes ((size_t) n / 2 + 1);

        for (size_t i = 0; i < magnitudes.size(); ++i)
            magnitudes[i] = std::abs (x[i]);

        return magnitudes;
    }
}

ToneSpectrum analyseTone (const float* samples, int n, double sampleRate, double frequency)
{
    jassert (juce::isPowerOfTwo (n));
    auto magnitudes = kaiserSpectrum (samples, n);
    // The nearest bin: 1000 Hz at 44100 Hz with n = 32768 gives 743.04, so bin 743.
    auto toneBin = (int) std::llround (frequency * n / sampleRate);
    double tone = 0.0, other = 0.0, sumOfSquares = 0.0;
    ToneSpectrum result;

    // The window's main lobe is some 13 bins wide.
    for (int bin = 0; bin < (int) magnitudes.size(); ++bin)
    {
        if (std::abs (bin - toneBin) <= 16)
        {
            tone = juce::jmax (tone, magnitudes[(size_t) bin]);
        }
        else if (magnitudes[(size_t) bin] > other)
        {
            other = magnitudes[(size_t) bin];
            result.worstOtherHz = bin * sampleRate / n;
        }
    }

    for (int i = 0; i < n; ++i)
        sumOfSquares += (double) samples[i] * samples[i];

    // A sine's RMS is its peak over the square root of 2: a 0.5 tone has a mean square of 0.125,
    // and sqrt (0.25) gives 0.5.
    result.peak = std::sqrt (2.0 * sumOfSquares / n);
    // A ratio of two bins, so the window's gain and the FFT's length cancel out.
    result.worstOtherDb = juce::Decibels::gainToDecibels (other / tone, -300.0);
    return result;
}

const ToneConversionCase toneConversionCases[10] =
{
    { 48000.0, 44100.0,  1000.0 }, { 48000.0, 44100.0, 10000.0 }, { 48000.0, 44100.0, 15000.0 },
    { 48000.0, 44100.0, 18000.0 }, { 48000.0, 44100.0, 20000.0 },
    { 44100.0, 48000.0,  1000.0 }, { 44100.0, 48000.0, 10000.0 }, { 44100.0, 48000.0, 15000.0 },
    { 44100.0, 48000.0, 18000.0 }, { 44100.0, 48000.0, 20000.0 },
};

void expectCleanTone (const juce::AudioBuffer<float>& converted, const ToneConversionCase& c)
{
    // The middle of the tone, clear of its ends.
    const int n = 32768, start = (int) (0.2 * c.outputRate);
    // At 44100 Hz this needs 8820 + 32768 = 41588 samples. A failure leaves only this function;
    // the caller runs on.
    ASSERT_GE (converted.getNumSamples(), start + n);

    for (int ch = 0; ch < converted.getNumChannels(); ++ch)
    {
        SCOPED_TRACE (::testing::Message() << "channel " << ch + 1);
        auto tone = analyseTone (converted.getReadPointer (ch, start), n, c.outputRate, c.frequency);

        EXPECT_LT (tone.worstOtherDb, -100.0) << "at " << tone.worstOtherHz << " Hz";

        // The 20 kHz cases skip the level check but must still pass the one above.
        if (c.frequency <= 18000.0)
        {
            EXPECT_NEAR (juce::Decibels::gainToDecibels (tone.peak / 0.5), 0.0, 0.1);
        }
    }
}

} // namespace voxlane_test

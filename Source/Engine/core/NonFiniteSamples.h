#pragma once

#include <juce_core/juce_core.h>
#include <cstring>

namespace tracktion_engine
{

/** Replaces every NaN or infinite sample with silence; true when there was one.
    A float is infinite or NaN exactly when its exponent bits are all set, which
    a plain bit test finds without floating-point compares (and vectorises).
    Allocates nothing and takes no lock: the audio thread calls it. */
inline bool silenceNonFiniteSamples (float* samples, int numSamples) noexcept
{
    bool replaced = false;

    for (int i = 0; i < numSamples; ++i)
    {
        juce::uint32 bits;
        std::memcpy (&bits, samples + i, sizeof (bits));

        if ((bits & 0x7f800000u) == 0x7f800000u)
        {
            samples[i] = 0.0f;
            replaced = true;
        }
    }

    return replaced;
}

/** The magnitude from which a sample read from a file is taken as damaged:
    2^16, about 96 dB above full scale. A converter's samples end at full scale
    (1.0), and a float file past it (a mix or an intermediate turned up too far)
    stays within some tens of dB of it; no real recording comes near 96 dB
    more. Below it, whatever the engine does with a sample (sums over every
    track and channel, gains, a meter's squares) stays far inside a float's
    range, where a finite 3.4e38 becomes infinite in the first sum. */
inline constexpr float maxPlausibleSampleMagnitude = 65536.0f;

/** Replaces with silence every sample that is not finite or whose magnitude
    reaches maxPlausibleSampleMagnitude; true when there was one. One bit test
    finds both: the exponent of such a float is at least that of 2^16, and
    infinity and NaN have the largest exponent of all. Allocates nothing and
    takes no lock. */
inline bool silenceImplausibleSamples (float* samples, int numSamples) noexcept
{
    constexpr juce::uint32 exponentOfBound = (127u + 16u) << 23;
    static_assert (maxPlausibleSampleMagnitude == 65536.0f, "the bit test holds the exponent of 2^16");
    bool replaced = false;

    for (int i = 0; i < numSamples; ++i)
    {
        juce::uint32 bits;
        std::memcpy (&bits, samples + i, sizeof (bits));

        if ((bits & 0x7f800000u) >= exponentOfBound)
        {
            samples[i] = 0.0f;
            replaced = true;
        }
    }

    return replaced;
}

} // namespace tracktion_engine

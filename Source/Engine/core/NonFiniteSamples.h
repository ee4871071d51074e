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

} // namespace tracktion_engine

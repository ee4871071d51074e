/*
 * Checks the conversions between decibels, fader positions and gain. The law is position = exp((dB
 * - 6) / 20), so +6 dB sits at 1 and 0 dB at exp(-0.3), about 0.7408. Anything at or below -100 dB
 * counts as silence, position 0.
 */
#include <gtest/gtest.h>

#include "Engine/core/VolumeFaderMaths.h"

#include <cmath>

using namespace tracktion_engine;

TEST (VolumeFaderMaths, DecibelsAndPositionsFollowTheFaderLawExactly)
{
    struct Case { float db; float position; };
    const Case cases[] = {
        { -100.0f, 0.0f },
        { -150.0f, 0.0f },
        { -6.0f,   std::exp ((-6.0f - 6.0f) / 20.0f) },
        { 0.0f,    std::exp ((0.0f - 6.0f) / 20.0f) },
        { 6.0f,    1.0f },
        { 10.0f,   std::exp ((10.0f - 6.0f) / 20.0f) },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.db);
        EXPECT_EQ (decibelsToVolumeFaderPosition (c.db), c.position);

        // Position 0 has no logarithm, so the way back is checked separately below, where it gives
        // -100.
        if (c.position > 0.0f)
        {
            EXPECT_EQ (volumeFaderPositionToDB (c.position), 20.0f * std::log (c.position) + 6.0f);
        }
    }

    EXPECT_NEAR (decibelsToVolumeFaderPosition (0.0f), 0.7408182f, 1.0e-7f);
    EXPECT_NEAR (decibelsToVolumeFaderPosition (10.0f), 1.2214028f, 1.0e-6f);
    EXPECT_EQ (volumeFaderPositionToDB (0.0f), -100.0f);
    EXPECT_EQ (volumeFaderPositionToDB (-1.0f), -100.0f);
}

TEST (VolumeFaderMaths, GainConversionsGoThroughDecibels)
{
    EXPECT_EQ (gainToVolumeFaderPosition (0.0f), 0.0f);
    // Multiplies by 0.05 instead of dividing by 20, because the comparison is exact and the two
    // can differ in the last bit.
    EXPECT_EQ (gainToVolumeFaderPosition (1.0f), std::exp ((20.0f * std::log10 (1.0f) - 6.0f) * 0.05f));
    EXPECT_NEAR (gainToVolumeFaderPosition (1.0f), 0.7408182f, 1.0e-6f);
    EXPECT_EQ (volumeFaderPositionToGain (0.0f), 0.0f);
    // Position 1 is +6 dB, a gain of 10^(6/20), about 1.995.
    EXPECT_NEAR (volumeFaderPositionToGain (1.0f), std::pow (10.0f, 0.3f), 1.0e-5f);
    EXPECT_NEAR (volumeFaderPositionToGain (0.7408182f), 1.0f, 1.0e-5f);
    EXPECT_EQ (dbToGain (-100.0f), 0.0f);
    EXPECT_EQ (gainToDb (0.0f), -100.0f);
    EXPECT_NEAR (gainToDb (0.501187f), -6.0f, 1.0e-4f);
}

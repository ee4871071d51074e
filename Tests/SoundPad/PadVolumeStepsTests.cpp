/*
 * Pins down the fader's 52-step level table and the conversions around it. Three scales meet here:
 * decibels, the fader position p = exp((dB - 6) / 20), and the handle's step position i / 52. The
 * tests go from the bare table to rounding down in decibels, then to snapping a handle, and
 * finally to the round trip between the scales.
 */
#include <gtest/gtest.h>

#include "SoundPad/PadVolumeSteps.h"

#include <cmath>
#include <limits>

using namespace Brevane;

TEST (PadVolumeSteps, TheTableHasFiftyTwoStepsFromMinus150ToPlus10)
{
    const float expected[52] = { -150, -120, -112, -104, -96, -88, -80, -72, -64, -56, -52, -48, -44,
                                 -40, -36, -32, -30, -28, -26, -24, -22, -20, -19, -18, -17, -16,
                                 -15, -14, -13, -12, -11, -10, -9, -8, -7, -6, -5, -4, -3,
                                 -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };

    // An ASSERT, so that a table of another size ends the test before the loop indexes past it.
    ASSERT_EQ (numPadVolumeSteps, 52);

    for (int i = 0; i < 52; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (kPadVolumeStepsDb[i], expected[i]);
    }
}

TEST (PadVolumeSteps, FindStepTakesTheStepAtOrBelowAndNeverLeavesTheTable)
{
    struct Case { float level, expected; };
    // Between two steps the lower one wins, even for negative levels: -3.5 gives -4, and -53,
    // between -56 and -52, gives -56. NaN compares false with everything, yet must still land on
    // the lowest step.
    const Case cases[] = {
        { 12.0f, 10.0f }, { 10.0f, 10.0f }, { 0.4f, 0.0f }, { 0.0f, 0.0f }, { -3.5f, -4.0f },
        { -53.0f, -56.0f }, { -125.0f, -150.0f }, { -150.0f, -150.0f },
        // Levels read from the card can be anything.
        { -999.0f, -150.0f },
        { -std::numeric_limits<float>::infinity(), -150.0f },
        { std::numeric_limits<float>::infinity(), 10.0f },
        { std::numeric_limits<float>::quiet_NaN(), -150.0f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        EXPECT_EQ (findPadVolumeStep (c.level), c.expected);
    }
}

TEST (PadVolumeSteps, HandlePositionsSnapToSteps)
{
    // Position p and level L: L = 20 ln(p) + 6.
    auto position = [] (double db) { return (float) std::exp ((db - 6.0) / 20.0); };

    struct Case { float y; float expectedDb; };
    // A handle height is rounded up to a step, unlike a level: 40.5 / 52 gives step 41, which is 0
    // dB. Only 0 and below reach step 0, and 1.0 stays on the last step, 51.
    const Case cases[] = {
        { -0.5f, -150.0f }, { 0.0f, -150.0f }, { 0.001f, -120.0f }, { 1.0f / 52.0f, -120.0f },
        { 41.0f / 52.0f, 0.0f }, { 40.5f / 52.0f, 0.0f }, { 51.0f / 52.0f, 10.0f }, { 1.0f, 10.0f }, { 2.0f, 10.0f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.y);
        EXPECT_NEAR (snapPadFaderPosition (c.y), position (c.expectedDb), 1.0e-5);
    }

    EXPECT_NEAR (snapPadFaderPosition (0.0f), 0.00041f, 0.000005f);
    EXPECT_NEAR (snapPadFaderPosition (41.0f / 52.0f), 0.7408f, 0.0001f);
    // 10 dB is exp(0.2), so a fader position may exceed 1.
    EXPECT_NEAR (snapPadFaderPosition (1.0f), 1.2214f, 0.0001f);
}

TEST (PadVolumeSteps, FaderPositionsAndDecibels)
{
    EXPECT_EQ (padFaderPositionToDecibels (0.0f), -150.0f);
    EXPECT_EQ (padFaderPositionToDecibels (-0.5f), -150.0f);
    EXPECT_EQ (padFaderPositionToDecibels (std::numeric_limits<float>::quiet_NaN()), -150.0f);
    EXPECT_NEAR (padFaderPositionToDecibels (std::exp (-0.3f)), 0.0f, 1.0e-4f);
    EXPECT_NEAR (padFaderPositionToDecibels (1.0f), 6.0f, 1.0e-4f);

    EXPECT_NEAR (padDecibelsToFaderPosition (6.0f), 1.0f, 1.0e-6f);
    EXPECT_NEAR (padDecibelsToFaderPosition (-14.0f), std::exp (-1.0f), 1.0e-6f);
    EXPECT_EQ (padDecibelsToFaderPosition (-1000.0f), 0.0f);   // the gain underflows

    EXPECT_EQ (padFaderPositionToStepPosition (std::exp (-0.3f)), 41.0f / 52.0f);
    // -3.5 dB is not in the table, and -1 / 52 is the answer for a level off the steps.
    EXPECT_EQ (padFaderPositionToStepPosition (padDecibelsToFaderPosition (-3.5f)), -1.0f / 52.0f);
    EXPECT_EQ (padFaderPositionToStepPosition (0.0f), 0.0f);
}

TEST (PadVolumeSteps, EverySnappedStepComesBackAsItsStepPosition)
{
    for (int i = 0; i < 52; ++i)
    {
        SCOPED_TRACE (i);
        const float y = (float) i / 52.0f;
        // Compared exactly: the decibel value recovered from a snapped position must still be
        // recognised as its step despite float rounding.
        EXPECT_EQ (padFaderPositionToStepPosition (snapPadFaderPosition (y)), y);

        // A handle anywhere above the step below selects this step.
        if (i > 0)
        {
            EXPECT_EQ (padFaderPositionToStepPosition (snapPadFaderPosition (((float) i - 0.5f) / 52.0f)), y);
        }
    }
}
